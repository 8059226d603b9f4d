#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/processing/MeetingSpeakerProfile.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What one speaker load computes for the review screen: the meeting's
// speaker profiles, the revisions cut down to the selected speaker (none
// without a selection), that speaker's playback plan per microphone choice
// (none without a selection; the empty key plays the meeting audio alone,
// every other key is a microphone source) and the input fingerprint a
// summary of that speaker would carry (none without scoped revisions).
struct ReviewSpeakers {
    std::vector<MeetingSpeakerProfile> profiles;
    std::vector<TranscriptDocument> documents;
    std::optional<std::map<std::string, SpeakerPlaybackPlan>> plans;
    std::optional<std::string> fingerprint;

    bool operator==(const ReviewSpeakers&) const = default;
};

} // namespace mirvak
