#pragma once

#include "MirvakCore/archive/library/DetectionMetadata.h"
#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/archive/library/MeetingEvidence.h"
#include "MirvakCore/archive/library/MeetingProvider.h"
#include "tests/MirvakCore/analytics/CommittedSegments.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// A finished meeting with the meeting application's audio and one
// microphone (the primary one), under the given id, title and start;
// detected in `provider`'s application when one is given.
inline Meeting digestMeeting(const std::string& id, const std::string& title, Date startedAt,
                             std::vector<Segment> segments = {},
                             std::optional<MeetingProvider> provider = std::nullopt,
                             SessionState state = SessionState::finalized) {
    Meeting meeting(title, 0, {{"application_audio", "Meeting audio", "audio"}, {"mic", "Microphone", "microphone"}},
                    "mic");
    meeting.startedAt = startedAt;
    meeting.state = state;
    meeting.segments = std::move(segments);
    if (provider) {
        MeetingEvidence evidence;
        evidence.provider = *provider;
        meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
    }
    nlohmann::json stored = meeting.toJSON();
    stored["id"] = id;
    return Meeting::fromJSON(stored);
}

// Segments of both audio sources covering [0, seconds).
inline std::vector<Segment> lasting(double seconds) {
    return {segmentOf("application_audio", 0, seconds), segmentOf("mic", 0, seconds)};
}

} // namespace mirvak::test
