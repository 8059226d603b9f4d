/*
 * Picks the concrete client for a configured provider, in an order that decides which error a
 * caller sees: the configuration is checked first, then the local provider returns early, and only
 * the hosted ones reach the key check.
 */
#include "MirvakCore/llm/LLMClientFactory.h"

#include "MirvakCore/llm/AnthropicMessagesClient.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/OpenAICompatibleClient.h"
#include "MirvakCore/llm/OpenAIResponsesClient.h"
#include "MirvakCore/platform/Text.h"

namespace mirvak {

std::shared_ptr<LLMClient> LLMClientFactory::make(const LLMProviderConfiguration& configuration,
                                                  const std::optional<std::string>& apiKey,
                                                  std::shared_ptr<LLMTransport> transport,
                                                  const std::optional<Url>& endpointBase) {
    configuration.validate();
    // An absent key becomes an empty string here, so absent and blank keys meet the same test
    // below.
    const std::string key = text::trimmed(apiKey.value_or(""));
    switch (configuration.provider) {
    case LLMProvider::openAICompatible:
        return std::make_shared<OpenAICompatibleClient>(configuration, std::move(transport));
    case LLMProvider::openAI:
    case LLMProvider::anthropic:
        break;
    }
    // Trimming has removed breaks at the ends, so this catches one inside the key, as in "ab\ncd".
    if (key.empty() || containsLineBreak(key)) {
        throw LLMError::missingAPIKey(configuration.provider);
    }
    if (configuration.provider == LLMProvider::openAI) {
        return std::make_shared<OpenAIResponsesClient>(
            configuration, key, std::move(transport),
            endpointBase.value_or(OpenAIResponsesClient::publicEndpointBase()));
    }
    // Only Anthropic is left here; a new provider needs its own branch above.
    return std::make_shared<AnthropicMessagesClient>(
        configuration, key, std::move(transport), endpointBase.value_or(AnthropicMessagesClient::publicEndpointBase()));
}

} // namespace mirvak
