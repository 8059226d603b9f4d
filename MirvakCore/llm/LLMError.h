#pragma once

#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/platform/Error.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace mirvak {

// A failure of the language-model layer that the user may see. The kind
// names what went wrong and the provider with whom; `description()` is one
// sentence that points to the fix. No kind says whether to retry: retrying
// is the caller's decision, and the texts of `rateLimited`, `http` and
// `connection` tell the user to retry manually. A cancellation is never an
// `LLMError`; it stays `CancellationError`.
class LLMError : public Error {
public:
    enum class Kind {
        invalidConfiguration, // message
        missingAPIKey,        // provider
        requestTooLarge,      // provider
        unauthorized,         // provider
        modelUnavailable,     // provider, model
        rateLimited,          // provider
        http,                 // provider, status
        refused,              // provider
        maxOutputTokens,      // provider
        incomplete,           // provider
        invalidResponse,      // provider
        connection,           // provider
    };

    static LLMError invalidConfiguration(std::string message);
    static LLMError missingAPIKey(LLMProvider provider);
    static LLMError requestTooLarge(LLMProvider provider);
    static LLMError unauthorized(LLMProvider provider);
    static LLMError modelUnavailable(LLMProvider provider, std::string model);
    static LLMError rateLimited(LLMProvider provider);
    static LLMError http(LLMProvider provider, std::int64_t status);
    static LLMError refused(LLMProvider provider);
    static LLMError maxOutputTokens(LLMProvider provider);
    static LLMError incomplete(LLMProvider provider);
    static LLMError invalidResponse(LLMProvider provider);
    static LLMError connection(LLMProvider provider);

    // The `LLMError` inside any error: the error itself, or the reason of
    // an `LLMUnusableResponse`; nothing for every other error (a
    // cancellation included). Lets callers treat both types alike.
    static std::optional<LLMError> from(std::exception_ptr error);

    Kind kind() const noexcept { return kind_; }
    // Absent for `invalidConfiguration`.
    std::optional<LLMProvider> provider() const noexcept { return provider_; }
    // The payloads: the message of `invalidConfiguration`, the model of
    // `modelUnavailable`, the status of `http` (empty or 0 otherwise).
    const std::string& message() const noexcept { return message_; }
    const std::string& model() const noexcept { return model_; }
    std::int64_t status() const noexcept { return status_; }

    bool operator==(const LLMError& other) const {
        return kind_ == other.kind_ && provider_ == other.provider_ && message_ == other.message_ &&
               model_ == other.model_ && status_ == other.status_;
    }

private:
    LLMError(Kind kind, std::optional<LLMProvider> provider, std::string message, std::string model,
             std::int64_t status);

    Kind kind_;
    std::optional<LLMProvider> provider_;
    std::string message_;
    std::string model_;
    std::int64_t status_;
};

std::string toString(LLMError::Kind kind);

} // namespace mirvak
