#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/processing/MeetingSpeakerProfile.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"

#include <map>
#include <string>
#include <vector>

namespace mirvak {

// What one speaker load gives the review screen: the meeting's speaker
// profiles, the revisions cut down to the selected speaker (none without a
// selection) and that speaker's playback plan per source.
struct ReviewSpeakers {
    std::vector<MeetingSpeakerProfile> profiles;
    std::vector<TranscriptDocument> documents;
    std::map<std::string, SpeakerPlaybackPlan> plans;
};

} // namespace mirvak
