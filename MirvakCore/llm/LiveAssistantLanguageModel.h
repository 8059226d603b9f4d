#pragma once

#include "MirvakCore/llm/Channel.h"
#include "MirvakCore/llm/LiveAssistantPrompt.h"

#include <string>

namespace mirvak {

// The model the live assistant asks. Implementations are immutable and may
// be used from several threads at once.
class LiveAssistantLanguageModel {
public:
    virtual ~LiveAssistantLanguageModel() = default;

    // Provider and model, as stored with consents, exchanges and
    // translations.
    virtual std::string providerName() const = 0;

    // Starts one answer and returns at once. The pieces of answer text
    // arrive in order; the sequence ends after the last one, or with the
    // provider's error. Dropping (or cancelling) the receiver ends the
    // request.
    virtual Receiver<std::string> stream(const LiveAssistantPrompt& prompt) const = 0;
};

} // namespace mirvak
