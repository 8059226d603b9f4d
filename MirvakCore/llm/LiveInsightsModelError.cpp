/*
 * Creates the error for a prompt too large for the model; the private constructor leaves
 * contextTooLarge as the way to make one.
 */
#include "MirvakCore/llm/LiveInsightsModelError.h"

namespace mirvak {

LiveInsightsModelError::LiveInsightsModelError(Kind kind, std::string description)
    : Error(std::move(description)), kind_(kind) {}

LiveInsightsModelError LiveInsightsModelError::contextTooLarge() {
    return LiveInsightsModelError(Kind::contextTooLarge, "The request is too large for the language model.");
}

} // namespace mirvak
