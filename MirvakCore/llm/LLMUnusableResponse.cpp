/*
 * Builds the error from its reason, whose description is copied into the base class before the
 * reason itself is moved into its member.
 */
#include "MirvakCore/llm/LLMUnusableResponse.h"

#include <utility>

namespace mirvak {

LLMUnusableResponse::LLMUnusableResponse(LLMError reason, std::string model, std::optional<std::string> responseID,
                                         std::optional<LLMUsage> usage)
    : Error(reason.description()),
      reason_(std::move(reason)),
      model_(std::move(model)),
      responseID_(std::move(responseID)),
      usage_(std::move(usage)) {}

} // namespace mirvak
