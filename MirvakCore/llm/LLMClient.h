#pragma once

#include "MirvakCore/llm/LLMCompletion.h"
#include "MirvakCore/llm/LLMEventStream.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/llm/LLMRequest.h"

#include <stop_token>

namespace mirvak {

// A provider client. Clients are immutable: they hold their configuration,
// any API key and a transport, keep nothing between calls, and may be used
// from any thread at once.
class LLMClient {
public:
    virtual ~LLMClient() = default;

    // The configuration the client was made with.
    virtual const LLMProviderConfiguration& configuration() const = 0;

    // Waits for one call and returns its completion. Fails with `LLMError`,
    // `LLMUnusableResponse`, `CancellationError` (when `stop` fires; pass
    // `{}` for a call nobody cancels) or a JSON encoding error of the body.
    virtual LLMCompletion complete(const LLMRequest& request, std::stop_token stop) const = 0;

    // Starts the call at once and returns its events; it never fails
    // itself, every failure arrives through the stream. Dropping the stream
    // cancels the call.
    virtual LLMEventStream stream(const LLMRequest& request) const = 0;
};

} // namespace mirvak
