#pragma once

#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMTransport.h"
#include "MirvakCore/platform/Url.h"

#include <memory>
#include <optional>
#include <string>

namespace mirvak {

// Turns a provider configuration, an API key and a transport into the
// client of that provider.
class LLMClientFactory {
public:
    // Validates the configuration (its `LLMError::invalidConfiguration`
    // passes unchanged), trims the key, and makes the client. The local
    // server's client ignores the key; OpenAI and Anthropic need one that
    // is not blank and holds no line break, else
    // `LLMError::missingAPIKey(provider)`.
    //
    // `endpointBase` replaces the public host of the OpenAI and Anthropic
    // endpoints. Only tests give it; the application never takes it from
    // settings or the environment.
    static std::shared_ptr<LLMClient> make(const LLMProviderConfiguration& configuration,
                                           const std::optional<std::string>& apiKey,
                                           std::shared_ptr<LLMTransport> transport,
                                           const std::optional<Url>& endpointBase = std::nullopt);
};

} // namespace mirvak
