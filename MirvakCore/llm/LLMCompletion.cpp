/*
 * Converts token usage to and from JSON and guards the size of completion text before it is passed
 * on.
 */
#include "MirvakCore/llm/LLMCompletion.h"

#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/platform/Json.h"

namespace mirvak {

LLMUsage LLMUsage::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    // The values are given by position, so their order must match LLMUsage; reasoningTokens alone
    // may be absent.
    return {json::required<std::int64_t>(json, "inputTokens"), json::required<std::int64_t>(json, "outputTokens"),
            json::optional<std::int64_t>(json, "reasoningTokens")};
}

void to_json(nlohmann::json& json, const LLMUsage& usage) {
    json = nlohmann::json::object();
    json["inputTokens"] = usage.inputTokens;
    json["outputTokens"] = usage.outputTokens;
    json::setOptional(json, "reasoningTokens", usage.reasoningTokens);
}

std::string checkedCompletionText(std::string text, LLMProvider provider) {
    const auto size = static_cast<std::int64_t>(text.size());
    // Size counts bytes, not characters: "é" in UTF-8 counts as 2. Empty text is refused, while
    // whitespace alone passes.
    if (size < 1 || size > maxCompletionTextBytes) {
        throw LLMError::invalidResponse(provider);
    }
    return text;
}

} // namespace mirvak
