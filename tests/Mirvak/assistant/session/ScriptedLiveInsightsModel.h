#pragma once

#include "MirvakCore/llm/LiveInsightsLanguageModel.h"
#include "MirvakCore/llm/LiveInsightsModelError.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak::test {

// A live insights model that answers from a script: each draft request
// takes the next scripted draft (or throws the next scripted error), each
// verification the next verdict. It records the prompts it was given.
// Called from background threads, so everything is behind a lock.
class ScriptedLiveInsightsModel : public LiveInsightsLanguageModel {
public:
    using Step = std::function<LiveInsightsDraft()>;

    void scriptDraft(LiveInsightsDraft draft) {
        std::lock_guard lock(mutex_);
        drafts_.push_back([draft] { return draft; });
    }
    void scriptContextTooLarge() {
        std::lock_guard lock(mutex_);
        drafts_.push_back([]() -> LiveInsightsDraft { throw LiveInsightsModelError::contextTooLarge(); });
    }
    void scriptFailure(std::string message) {
        std::lock_guard lock(mutex_);
        drafts_.push_back([message]() -> LiveInsightsDraft { throw Error(message); });
    }
    void scriptVerdict(LiveInsightsVerdict verdict) {
        std::lock_guard lock(mutex_);
        verdicts_.push_back(std::move(verdict));
    }

    std::vector<LiveInsightsPrompt> draftPrompts() const {
        std::lock_guard lock(mutex_);
        return draftPrompts_;
    }
    std::vector<LiveInsightsPrompt> verifyPrompts() const {
        std::lock_guard lock(mutex_);
        return verifyPrompts_;
    }

    std::string engineName() const override { return "Scripted test model"; }

    LiveInsightsDraft draft(const LiveInsightsPrompt& prompt) const override {
        Step step;
        {
            std::lock_guard lock(mutex_);
            draftPrompts_.push_back(prompt);
            if (drafts_.empty()) {
                throw Error("The scripted model has no draft left.");
            }
            step = drafts_.front();
            drafts_.pop_front();
        }
        return step();
    }

    LiveInsightsVerdict verify(const LiveInsightsPrompt& prompt) const override {
        std::lock_guard lock(mutex_);
        verifyPrompts_.push_back(prompt);
        if (verdicts_.empty()) {
            throw Error("The scripted model has no verdict left.");
        }
        LiveInsightsVerdict verdict = verdicts_.front();
        verdicts_.pop_front();
        return verdict;
    }

private:
    mutable std::mutex mutex_;
    mutable std::deque<Step> drafts_;
    mutable std::deque<LiveInsightsVerdict> verdicts_;
    mutable std::vector<LiveInsightsPrompt> draftPrompts_;
    mutable std::vector<LiveInsightsPrompt> verifyPrompts_;
};

} // namespace mirvak::test
