#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace mirvak {

// One passage of a transcript revision: what was said between two times on
// the source's timeline, and by whom when that is known.
struct TranscriptUtterance {
    std::string id; // unique within its revision
    double start = 0; // seconds
    double end = 0;   // seconds
    std::string text;
    std::optional<std::string> speaker;   // display name
    std::optional<std::string> speakerID; // stable identity

    bool operator==(const TranscriptUtterance&) const = default;

    static TranscriptUtterance fromJSON(const nlohmann::json& json);
};

// JSON keys equal the field names; absent speaker fields are left out.
void to_json(nlohmann::json& json, const TranscriptUtterance& utterance);

} // namespace mirvak
