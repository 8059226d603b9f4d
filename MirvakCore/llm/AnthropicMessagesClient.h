#pragma once

#include "MirvakCore/llm/HttpRequest.h"
#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMTransport.h"
#include "MirvakCore/platform/Url.h"

#include <memory>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The client of the Anthropic Messages API at
// "<endpoint base>/v1/messages". Every request is streamed; `complete`
// drains the same stream. For the models of `serverSideFallbackModels` the
// request opts into the provider's model fallback, and the completion names
// the model that actually answered.
//
// The endpoint base is the public HTTPS host unless a test gives another;
// it is deliberately not read from settings or the environment, so that no
// configuration can send the user's key elsewhere.
class AnthropicMessagesClient : public LLMClient {
public:
    static const Url& publicEndpointBase();
    static const std::set<std::string>& serverSideFallbackModels();

    AnthropicMessagesClient(LLMProviderConfiguration configuration, std::string apiKey,
                            std::shared_ptr<LLMTransport> transport, Url endpointBase = publicEndpointBase());

    const LLMProviderConfiguration& configuration() const override { return configuration_; }

    // The complete HTTP request (always asking for a stream). Throws
    // `LLMError::invalidConfiguration` for a schema that is not a JSON
    // object and `LLMError::requestTooLarge` for a body over the bound.
    HttpRequest urlRequest(const LLMRequest& request) const;

    LLMCompletion complete(const LLMRequest& request, std::stop_token stop) const override;
    LLMEventStream stream(const LLMRequest& request) const override;

    // The schema without the keywords the provider does not accept
    // (lengths, ranges, patterns, "maxItems", and "minItems" of 2 or more),
    // at every level of nested schemas. Property names are never touched.
    static nlohmann::json sanitizedSchema(const nlohmann::json& schema);

private:
    void runStream(const LLMRequest& request, LLMEventSink& sink, std::stop_token stop) const;

    LLMProviderConfiguration configuration_;
    std::string apiKey_;
    std::shared_ptr<LLMTransport> transport_;
    Url endpoint_;
};

} // namespace mirvak
