#pragma once

#include "MirvakCore/llm/LiveInsightsDraft.h"
#include "MirvakCore/llm/LiveInsightsPromptBuilder.h"

#include <string>

namespace mirvak {

// A language model that drafts live insights and checks claimed
// contradictions. Implementations keep no state between requests (each
// request starts a fresh conversation), so one instance may be shared and
// called from several threads at once; callers never call it on the GUI
// thread.
//
// Both requests throw `LiveInsightsModelError::contextTooLarge()` when the
// prompt does not fit the model's context, and the model's own error,
// unchanged, for any other failure.
class LiveInsightsLanguageModel {
public:
    virtual ~LiveInsightsLanguageModel() = default;

    // Short label recorded as the engine of the live insights document.
    virtual std::string engineName() const = 0;
    virtual LiveInsightsDraft draft(const LiveInsightsPrompt& prompt) const = 0;
    virtual LiveInsightsVerdict verify(const LiveInsightsPrompt& prompt) const = 0;
};

} // namespace mirvak
