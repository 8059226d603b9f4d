#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

// One stretch of time in which one speaker talks, as a diarization runtime
// numbers its speakers (0 to 7).
struct SpeakerTurn {
    std::int64_t speaker = 0;
    double start = 0; // seconds
    double end = 0;   // seconds, exclusive

    bool operator==(const SpeakerTurn&) const = default;

    static SpeakerTurn fromJSON(const nlohmann::json& json);
};

// The result of speaker diarization: which runtime produced it and the
// speaker turns in non-decreasing start order. Reading does not validate:
// every consumer calls validate() before it uses the turns.
struct DiarizationEvidence {
    std::string model;
    std::string revision;
    std::vector<SpeakerTurn> turns;

    bool operator==(const DiarizationEvidence&) const = default;

    // Throws CatalogError::invalid "Unsupported diarization result" when the
    // model and revision are not one pinned runtime's pair or there are more
    // than 1,000,000 turns, and "Invalid speaker interval" for the first turn
    // that breaks the interval rules (speaker 0 to 7, finite times, start at
    // least 0 and not before the previous turn's start, start before end, end
    // at most ten years, no overlap with the same speaker's previous turn).
    void validate() const;

    static DiarizationEvidence fromJSON(const nlohmann::json& json);
};

// JSON form: {"model", "revision", "turns": [{"speaker", "start", "end"}]};
// every key is required when reading, other keys are ignored.
void to_json(nlohmann::json& json, const SpeakerTurn& turn);
void to_json(nlohmann::json& json, const DiarizationEvidence& evidence);

} // namespace mirvak
