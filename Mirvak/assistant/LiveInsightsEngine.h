#pragma once

#include "MirvakCore/llm/LiveInsightsLanguageModel.h"

#include <memory>
#include <string>
#include <string_view>

namespace mirvak {

// Whether an on-device language model can draft live insights right now.
// This system has none on Linux, so `resolve()` always answers unavailable
// with the sentence the panel shows; the session then finds follow-ups with
// the cue rules alone. The model path of the session stays usable through
// its injectable resolver.
struct LiveInsightsEngine {
    LiveInsightsEngine() = delete;

    struct Resolution {
        enum class Kind {
            available,
            unavailable,
        };

        Kind kind = Kind::unavailable;
        // Set when available; shared freely, it keeps no state.
        std::shared_ptr<const LiveInsightsLanguageModel> model;
        // Set when unavailable: shown to the user as it stands.
        std::string message;

        static Resolution available(std::shared_ptr<const LiveInsightsLanguageModel> model);
        static Resolution unavailable(std::string message);
    };

    static constexpr std::string_view unavailableMessage =
        "No on-device language model is available on this computer, so only follow-ups are found.";

    // Synchronous, keeps nothing, never fails.
    static Resolution resolve();

    // The language the prompt should ask for. Without an on-device model
    // there is no list of supported languages to check, so the identifier
    // comes back unchanged.
    static std::string supportedLanguage(std::string_view identifier);
};

} // namespace mirvak
