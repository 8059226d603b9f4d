#pragma once

#include "MirvakCore/calendar/MeetingBriefEnhancing.h"
#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/llm/LLMRequest.h"

#include <functional>
#include <memory>

namespace mirvak {

// Writes a meeting brief through the chosen AI provider: one plain-text
// request (2000 output tokens, low effort, at most 1000000 request bytes)
// of the brief's instructions and input, answered with the model's text as
// it comes. A new client is made for every call, so a cloud provider's key
// is read from the keyring each time; failures of the client maker and of
// the client pass unchanged, and nothing is retried.
//
// An immutable value: calls may come from any thread and may overlap.
class LLMMeetingBriefEnhancer : public MeetingBriefEnhancing {
public:
    using ClientMaker = std::function<std::shared_ptr<LLMClient>(const LLMProviderConfiguration&)>;

    // `makeClient` absent: `LLMAPIKeyStore::makeClient` over the shared
    // transport.
    explicit LLMMeetingBriefEnhancer(LLMProviderConfiguration configuration, ClientMaker makeClient = {});

    const LLMProviderConfiguration& configuration() const { return configuration_; }

    // The configuration's display name.
    std::string providerDescription() const override;
    std::string enhance(const MeetingBriefEnhancementRequest& request) const override;

    static LLMRequest request(const MeetingBriefEnhancementRequest& request);

private:
    LLMProviderConfiguration configuration_;
    ClientMaker makeClient_;
};

} // namespace mirvak
