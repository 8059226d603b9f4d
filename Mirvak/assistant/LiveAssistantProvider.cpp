/*
 * Turns the current AI settings into a model for the live assistant, or into a message to show
 * when no client can be made. The plain resolve hands AIPreferences::makeCurrentClient to the
 * overload, so both share one path.
 */
#include "Mirvak/assistant/LiveAssistantProvider.h"

#include "Mirvak/assistant/AIPreferences.h"
#include "Mirvak/assistant/LLMLiveAssistantModel.h"
#include "MirvakCore/platform/Error.h"

#include <exception>
#include <utility>

namespace mirvak {

LiveAssistantProvider::Resolution
LiveAssistantProvider::Resolution::available(std::shared_ptr<const LiveAssistantLanguageModel> model) {
    Resolution resolution;
    resolution.kind = Kind::available;
    resolution.model = std::move(model);
    return resolution;
}

LiveAssistantProvider::Resolution LiveAssistantProvider::Resolution::unavailable(std::string message) {
    Resolution resolution;
    resolution.kind = Kind::unavailable;
    resolution.message = std::move(message);
    return resolution;
}

LiveAssistantProvider::Resolution LiveAssistantProvider::resolve() {
    return resolve([] { return AIPreferences::makeCurrentClient(); });
}

LiveAssistantProvider::Resolution LiveAssistantProvider::resolve(const ClientMaker& makeClient) {
    static constexpr const char* lead = "Set up an AI provider in Settings → AI to ask questions during calls. ";
    try {
        // The client is made and wrapped inside the try, so a std::exception from either step ends
        // as an unavailable result with the setup hint before its description.
        return Resolution::available(std::make_shared<LLMLiveAssistantModel>(makeClient()));
    } catch (const std::exception& error) {
        return Resolution::unavailable(lead + describe(error));
    }
}

} // namespace mirvak
