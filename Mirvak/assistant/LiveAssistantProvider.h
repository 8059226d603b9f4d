#pragma once

#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LiveAssistantLanguageModel.h"

#include <functional>
#include <memory>
#include <string>

namespace mirvak {

// Which model the live assistant asks: the client of the user's current AI
// settings, or a message saying how to set one up.
struct LiveAssistantProvider {
    struct Resolution {
        enum class Kind {
            available,
            unavailable,
        };

        Kind kind = Kind::unavailable;
        // Set when available (an `LLMLiveAssistantModel`).
        std::shared_ptr<const LiveAssistantLanguageModel> model;
        // Set when unavailable: the text shown to the user.
        std::string message;

        static Resolution available(std::shared_ptr<const LiveAssistantLanguageModel> model);
        static Resolution unavailable(std::string message);
    };

    using ClientMaker = std::function<std::shared_ptr<LLMClient>()>;

    // Resolves afresh on every call (nothing is cached) with
    // `AIPreferences::makeCurrentClient`: the saved preferences, the stored
    // key of a cloud provider, the shared transport. Never fails: every
    // failure to make the client becomes `unavailable` with "Set up an AI
    // provider in Settings → AI to ask questions during calls. " followed
    // by the failure's description. Blocks while the key is read, so a GUI
    // caller runs it off its thread.
    static Resolution resolve();
    // The same over another client maker.
    static Resolution resolve(const ClientMaker& makeClient);
};

} // namespace mirvak
