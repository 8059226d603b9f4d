#pragma once

#include "MirvakCore/llm/SummaryCitation.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One statement of a summary with the quotes that support it. Owner and
// deadline are present only when the quotes state them; an absent owner
// differs from an empty one.
struct SummaryClaim {
    std::string text;                      // exactly as the model wrote it
    std::vector<SummaryCitation> evidence; // in the model's order
    std::optional<std::string> owner;
    std::optional<std::string> deadline;

    bool operator==(const SummaryClaim&) const = default;

    // `text` and `evidence` are required; a missing or null owner or
    // deadline is absent.
    static SummaryClaim fromJSON(const nlohmann::json& json);
};

// An absent owner or deadline is left out, never written as null.
void to_json(nlohmann::json& json, const SummaryClaim& claim);

} // namespace mirvak
