#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace mirvak {

// The stored form of one quote that supports a summary claim, pinned to the
// transcript passage it came from. The evidence id the model named is not
// kept: it is numbered afresh for every request, while the revision,
// utterance and span identify the passage for good.
struct SummaryCitation {
    std::string transcriptID;
    std::string sourceID;
    std::string utteranceID;
    double start = 0;
    double end = 0;
    // Exactly as the model wrote it: neither trimmed nor normalised.
    std::string quote;

    bool operator==(const SummaryCitation&) const = default;

    // All six keys are required.
    static SummaryCitation fromJSON(const nlohmann::json& json);
};

void to_json(nlohmann::json& json, const SummaryCitation& citation);

} // namespace mirvak
