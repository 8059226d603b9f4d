#pragma once

#include "MirvakCore/llm/LLMProvider.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Token counts a provider reported for one call. Every completion carries
// the usage of its own call only; callers that account over several calls
// add the fields themselves.
struct LLMUsage {
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    // Reasoning tokens inside `outputTokens`, where the provider says.
    std::optional<std::int64_t> reasoningTokens;

    // JSON form: "inputTokens", "outputTokens" and, when present,
    // "reasoningTokens" (which may be missing when reading).
    static LLMUsage fromJSON(const nlohmann::json& json);

    bool operator==(const LLMUsage&) const = default;
};

void to_json(nlohmann::json& json, const LLMUsage& usage);

// A finished, usable answer. The client has checked the text already: not
// empty and at most `maxCompletionTextBytes` bytes of UTF-8.
struct LLMCompletion {
    std::string text;
    // The model that answered, as the provider reports it.
    std::string model;
    std::optional<std::string> responseID;
    // Present only when the provider reported the usage completely.
    std::optional<LLMUsage> usage;

    bool operator==(const LLMCompletion&) const = default;
};

// One event of a streamed answer. A successful stream is zero or more text
// deltas and then exactly one completion; a failed stream ends with an
// error after zero or more deltas.
struct LLMTextDelta {
    std::string text;
    bool operator==(const LLMTextDelta&) const = default;
};
using LLMStreamEvent = std::variant<LLMTextDelta, LLMCompletion>;

// The most bytes of UTF-8 one completion's text may hold.
inline constexpr std::int64_t maxCompletionTextBytes = 2'000'000;

// Returns `text` unchanged when it holds 1 to `maxCompletionTextBytes`
// bytes; otherwise throws `LLMError::invalidResponse(provider)`. Nothing is
// trimmed.
std::string checkedCompletionText(std::string text, LLMProvider provider);

} // namespace mirvak
