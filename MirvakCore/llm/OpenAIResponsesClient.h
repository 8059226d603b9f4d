#pragma once

#include "MirvakCore/llm/HttpRequest.h"
#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMTransport.h"
#include "MirvakCore/platform/Url.h"

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The client of the OpenAI Responses API at "<endpoint base>/v1/responses".
// The exchange is never stored by the provider ("store": false).
//
// The endpoint base is the public HTTPS host unless a test gives another;
// it is deliberately not read from settings or the environment, so that no
// configuration can send the user's key elsewhere. The configuration's base
// address is not used.
class OpenAIResponsesClient : public LLMClient {
public:
    static const Url& publicEndpointBase();

    OpenAIResponsesClient(LLMProviderConfiguration configuration, std::string apiKey,
                          std::shared_ptr<LLMTransport> transport, Url endpointBase = publicEndpointBase());

    const LLMProviderConfiguration& configuration() const override { return configuration_; }

    // The complete HTTP request. Throws `LLMError::invalidConfiguration`
    // for a schema that is not a JSON object and `LLMError::requestTooLarge`
    // for a body over the request's bound.
    HttpRequest urlRequest(const LLMRequest& request, bool stream) const;

    LLMCompletion complete(const LLMRequest& request, std::stop_token stop) const override;

    // A streamed call. Deltas are only passed on; the completion's text is
    // the one of the final response object.
    LLMEventStream stream(const LLMRequest& request) const override;

    // Reads a response object: its completion, or an `LLMUnusableResponse`
    // carrying the model, id and usage read from it.
    static LLMCompletion completion(const nlohmann::json& response);

private:
    void runStream(const LLMRequest& request, LLMEventSink& sink, std::stop_token stop) const;

    LLMProviderConfiguration configuration_;
    std::string apiKey_;
    std::shared_ptr<LLMTransport> transport_;
    Url endpoint_;
};

} // namespace mirvak
