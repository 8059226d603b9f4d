#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace mirvak {

// One passage of a transcript revision for meaning search: a run of
// consecutive utterances of one source, roughly a paragraph long.
struct SemanticPassage {
    std::string sourceID;
    std::string transcriptID; // the revision the passage was cut from
    double start = 0;         // seconds on the transcript's time line
    double end = 0;           // seconds, never less than `start`
    std::string text;         // the words, each separated by one space
    std::int64_t wordCount = 0;

    bool operator==(const SemanticPassage&) const = default;

    // All six keys are required; nothing else is validated.
    static SemanticPassage fromJSON(const nlohmann::json& json);
};

void to_json(nlohmann::json& json, const SemanticPassage& passage);

} // namespace mirvak
