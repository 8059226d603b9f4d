#pragma once

#include "MirvakCore/archive/transcripts/SpeakerParticipant.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One observation of who a browser meeting page showed as speaking, taken
// during a recording and appended to the meeting's `speaker-events.jsonl`.
struct SpeakerSample {
    enum class State {
        available,   // the participant list is the observation (may be empty)
        unavailable, // nothing could be observed
    };

    std::int64_t schemaVersion = 1;
    std::string meetingID;     // a UUID
    std::string epoch;         // a UUID: the speaker-capture lease of the recording
    std::int64_t sequence = 0; // within the epoch
    double time = 0;           // seconds on the meeting's recording timeline
    double uncertainty = 0;    // seconds either way
    State state = State::available;
    std::vector<SpeakerParticipant> participants;

    bool operator==(const SpeakerSample&) const = default;

    // Throws CatalogError::invalid, stopping at the first broken rule:
    // "Invalid speaker observation" (schema 1; both ids 36-byte UUIDs;
    // sequence 0 to 2^53 − 1; time finite, 0 to ten years; uncertainty
    // finite, 0 to 0.25; at most 32 participants, and none when
    // unavailable), then per participant "Invalid speaker identity or
    // display name" and "Duplicate speaker identity".
    void validate() const;

    // The canonical line: validated, compact JSON with sorted keys and "/"
    // unescaped, no line feed. Throws "Oversized speaker record" when it
    // would be 32,768 bytes or more.
    std::string canonicalJSON() const;

    // Every key required; other keys are ignored. Does not validate.
    static SpeakerSample fromJSON(const nlohmann::json& json);
};

std::string_view toString(SpeakerSample::State state);

void to_json(nlohmann::json& json, const SpeakerSample& sample);

} // namespace mirvak
