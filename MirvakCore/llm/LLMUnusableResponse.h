#pragma once

#include "MirvakCore/llm/LLMCompletion.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/platform/Error.h"

#include <optional>
#include <string>

namespace mirvak {

// A provider answered successfully at the HTTP level, but the answer cannot
// be used (refused, cut off, malformed). Besides the reason it carries the
// model, response id and usage of that answer, so that a caller can still
// account for what the call cost. Its text is the reason's text.
class LLMUnusableResponse : public Error {
public:
    LLMUnusableResponse(LLMError reason, std::string model, std::optional<std::string> responseID,
                        std::optional<LLMUsage> usage);

    const LLMError& reason() const noexcept { return reason_; }
    const std::string& model() const noexcept { return model_; }
    const std::optional<std::string>& responseID() const noexcept { return responseID_; }
    const std::optional<LLMUsage>& usage() const noexcept { return usage_; }

    bool operator==(const LLMUnusableResponse& other) const {
        return reason_ == other.reason_ && model_ == other.model_ && responseID_ == other.responseID_ &&
               usage_ == other.usage_;
    }

private:
    LLMError reason_;
    std::string model_;
    std::optional<std::string> responseID_;
    std::optional<LLMUsage> usage_;
};

} // namespace mirvak
