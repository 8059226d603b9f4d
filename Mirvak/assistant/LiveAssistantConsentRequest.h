#pragma once

#include "MirvakCore/llm/LiveAssistantQuery.h"
#include "MirvakCore/platform/Uuid.h"

#include <memory>
#include <optional>
#include <string>

namespace mirvak {

class LiveAssistantLanguageModel;

// Consent the user must give before live transcript text goes to a
// provider: for one question (kept here to be answered once approved) or
// for turning live translation on. The model travels with the request so
// that approving uses the model the user was asked about.
struct LiveAssistantConsentRequest {
    enum class Purpose { ask,
                         liveTranslation };

    Uuid id = Uuid::random();
    std::string provider; // the model's provider name, shown and stored
    Purpose purpose = Purpose::ask;
    std::optional<LiveAssistantQuery> query; // for `ask`
    std::shared_ptr<const LiveAssistantLanguageModel> model;
};

} // namespace mirvak
