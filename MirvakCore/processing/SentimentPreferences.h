#pragma once

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Whether finished transcripts get a sentiment reading. An absent group
// means off.
struct SentimentPreferences {
    bool enabled = false;

    // Strict: "enabled" is required.
    static SentimentPreferences fromJSON(const nlohmann::json& json);

    bool operator==(const SentimentPreferences&) const = default;
};

void to_json(nlohmann::json& json, const SentimentPreferences& preferences);

} // namespace mirvak
