#pragma once

#include "MirvakCore/llm/HttpRequest.h"
#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMTransport.h"

#include <memory>

namespace mirvak {

// The client of a local server that speaks the chat-completions protocol
// at "<base address>/chat/completions". It sends no key and no effort; its
// errors name "the local model server".
class OpenAICompatibleClient : public LLMClient {
public:
    OpenAICompatibleClient(LLMProviderConfiguration configuration, std::shared_ptr<LLMTransport> transport);

    const LLMProviderConfiguration& configuration() const override { return configuration_; }

    // The complete HTTP request. Throws `LLMError::invalidConfiguration`
    // without a base address or with a schema that is not a JSON object,
    // and `LLMError::requestTooLarge` for a body over the request's bound.
    HttpRequest urlRequest(const LLMRequest& request, bool stream) const;

    // A non-streamed call. An answer that arrived but cannot be used is an
    // `LLMUnusableResponse` carrying its model, id and usage.
    LLMCompletion complete(const LLMRequest& request, std::stop_token stop) const override;

    // A streamed call; the completion's text is the concatenated deltas.
    // Streamed failures are bare `LLMError`s and never carry usage.
    LLMEventStream stream(const LLMRequest& request) const override;

private:
    void runStream(const LLMRequest& request, LLMEventSink& sink, std::stop_token stop) const;

    LLMProviderConfiguration configuration_;
    std::shared_ptr<LLMTransport> transport_;
};

} // namespace mirvak
