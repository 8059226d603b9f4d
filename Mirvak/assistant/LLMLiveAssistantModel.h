#pragma once

#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMRequest.h"
#include "MirvakCore/llm/LiveAssistantLanguageModel.h"

#include <memory>

namespace mirvak {

// The live assistant's model over a provider client: one prompt becomes
// one streaming request (plain text, low effort, at most 200000 request
// bytes) whose text pieces are passed on byte for byte; the final
// completion event carries nothing the assistant needs and is dropped.
//
// Each `stream` call starts one pumping thread that owns the upstream
// events. It ends when the upstream ends or fails (passing the end on) or
// when the consumer drops its receiver, which cancels the upstream
// request. The buffer towards the consumer is unbounded, so the pump never
// waits for it.
class LLMLiveAssistantModel : public LiveAssistantLanguageModel {
public:
    static constexpr std::int64_t maxRequestBytes = 200000;

    explicit LLMLiveAssistantModel(std::shared_ptr<const LLMClient> client);

    const std::shared_ptr<const LLMClient>& client() const { return client_; }

    // The client configuration's display name.
    std::string providerName() const override;
    Receiver<std::string> stream(const LiveAssistantPrompt& prompt) const override;

    static LLMRequest request(const LiveAssistantPrompt& prompt);

private:
    std::shared_ptr<const LLMClient> client_;
};

} // namespace mirvak
