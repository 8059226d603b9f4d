/*
 * Answers every request for a model with the same unavailable result. The two factories fill
 * either the model or the message to match the kind, so a caller should check kind before reading
 * the other fields.
 */
#include "Mirvak/assistant/LiveInsightsEngine.h"

namespace mirvak {

LiveInsightsEngine::Resolution
LiveInsightsEngine::Resolution::available(std::shared_ptr<const LiveInsightsLanguageModel> model) {
    Resolution resolution;
    resolution.kind = Kind::available;
    resolution.model = std::move(model);
    return resolution;
}

LiveInsightsEngine::Resolution LiveInsightsEngine::Resolution::unavailable(std::string message) {
    Resolution resolution;
    resolution.kind = Kind::unavailable;
    resolution.message = std::move(message);
    return resolution;
}

LiveInsightsEngine::Resolution LiveInsightsEngine::resolve() {
    return Resolution::unavailable(std::string(unavailableMessage));
}

std::string LiveInsightsEngine::supportedLanguage(std::string_view identifier) {
    return std::string(identifier);
}

} // namespace mirvak
