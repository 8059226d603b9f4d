/*
 * Turns failures of provider calls into sentences for the user and recovers such failures from
 * caught exceptions. Each static factory passes the payload its kind uses, and empty or 0 for the
 * rest, to the private constructor, where `describe` composes the sentence once for the base
 * class. `LLMError::from` works the other way and looks inside an exception pointer. `toString`
 * gives the identifier of a kind, not the sentence shown to the user.
 */
#include "MirvakCore/llm/LLMError.h"

#include "MirvakCore/llm/LLMUnusableResponse.h"

#include <utility>

namespace mirvak {

namespace {

// Needs a provider for every kind except `invalidConfiguration`; the factories keep this rule, and
// a new one must too. Only the texts of `unauthorized` and `modelUnavailable` branch on the local
// server.
std::string describe(LLMError::Kind kind, std::optional<LLMProvider> provider, const std::string& message,
                     const std::string& model, std::int64_t status) {
    // Has to precede the dereference of `provider`: this kind carries none, and dereferencing an
    // empty optional is undefined.
    if (kind == LLMError::Kind::invalidConfiguration) {
        return message;
    }
    const LLMProvider p = *provider;
    const std::string name = displayName(p);
    const std::string cap = capitalizedDisplayName(p);
    const bool local = p == LLMProvider::openAICompatible;
    switch (kind) {
    // Already handled above; listing it keeps the switch complete, so compilers that warn about
    // unhandled enumerators can point here when a kind is added.
    case LLMError::Kind::invalidConfiguration:
        return message;
    case LLMError::Kind::missingAPIKey:
        return "Add an " + name + " API key in Settings \u2192 AI.";
    case LLMError::Kind::requestTooLarge:
        return "The request to " + name + " exceeds its bounded size.";
    case LLMError::Kind::unauthorized:
        if (local) {
            return "The local model server rejected the request (HTTP 401).";
        }
        return "The " + name + " API key was rejected. Update it in Settings \u2192 AI.";
    case LLMError::Kind::modelUnavailable:
        // For the local server and a model "m1" the text starts "The local model server cannot use
        // the model m1."
        return (local ? std::string("The local model server") : name) + " cannot use the model " + model +
               ". Check the model name, access and key permissions.";
    case LLMError::Kind::rateLimited:
        return cap + " quota or rate limit reached. Check API billing, then retry manually.";
    case LLMError::Kind::http:
        return cap + " request failed (HTTP " + std::to_string(status) + "). Retry manually.";
    case LLMError::Kind::refused:
        return cap + " declined this request.";
    case LLMError::Kind::maxOutputTokens:
        return cap + " reached the output token limit before finishing.";
    case LLMError::Kind::incomplete:
        return cap + " did not complete the response.";
    case LLMError::Kind::invalidResponse:
        return cap + " returned an unreadable response.";
    case LLMError::Kind::connection:
        return "Could not reach " + name + ". Check your connection and retry manually.";
    }
    return {};
}

} // namespace

// The base class is initialised before the members, so `describe` reads `message` and `model`
// before the moves below empty them.
LLMError::LLMError(Kind kind, std::optional<LLMProvider> provider, std::string message, std::string model,
                   std::int64_t status)
    : Error(describe(kind, provider, message, model, status)),
      kind_(kind),
      provider_(provider),
      message_(std::move(message)),
      model_(std::move(model)),
      status_(status) {}

// The braced return calls the private constructor implicitly, here and in the other factories;
// making that constructor `explicit` would stop them all from compiling.
LLMError LLMError::invalidConfiguration(std::string message) {
    return {Kind::invalidConfiguration, std::nullopt, std::move(message), {}, 0};
}
LLMError LLMError::missingAPIKey(LLMProvider provider) {
    return {Kind::missingAPIKey, provider, {}, {}, 0};
}
LLMError LLMError::requestTooLarge(LLMProvider provider) {
    return {Kind::requestTooLarge, provider, {}, {}, 0};
}
LLMError LLMError::unauthorized(LLMProvider provider) {
    return {Kind::unauthorized, provider, {}, {}, 0};
}
LLMError LLMError::modelUnavailable(LLMProvider provider, std::string model) {
    return {Kind::modelUnavailable, provider, {}, std::move(model), 0};
}
LLMError LLMError::rateLimited(LLMProvider provider) {
    return {Kind::rateLimited, provider, {}, {}, 0};
}
LLMError LLMError::http(LLMProvider provider, std::int64_t status) {
    return {Kind::http, provider, {}, {}, status};
}
LLMError LLMError::refused(LLMProvider provider) {
    return {Kind::refused, provider, {}, {}, 0};
}
LLMError LLMError::maxOutputTokens(LLMProvider provider) {
    return {Kind::maxOutputTokens, provider, {}, {}, 0};
}
LLMError LLMError::incomplete(LLMProvider provider) {
    return {Kind::incomplete, provider, {}, {}, 0};
}
LLMError LLMError::invalidResponse(LLMProvider provider) {
    return {Kind::invalidResponse, provider, {}, {}, 0};
}
LLMError LLMError::connection(LLMProvider provider) {
    return {Kind::connection, provider, {}, {}, 0};
}

std::optional<LLMError> LLMError::from(std::exception_ptr error) {
    // Rethrowing a null pointer is undefined, so it is answered first.
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const LLMError& llmError) {
        return llmError;
    } catch (const LLMUnusableResponse& unusable) {
        return unusable.reason();
    } catch (...) {
        // Swallows the rethrown exception, whatever its type. A cancellation ends here too, so a
        // caller that must tell it from other errors has to look at its own exception pointer.
        return std::nullopt;
    }
}

std::string toString(LLMError::Kind kind) {
    switch (kind) {
    case LLMError::Kind::invalidConfiguration:
        return "invalidConfiguration";
    case LLMError::Kind::missingAPIKey:
        return "missingAPIKey";
    case LLMError::Kind::requestTooLarge:
        return "requestTooLarge";
    case LLMError::Kind::unauthorized:
        return "unauthorized";
    case LLMError::Kind::modelUnavailable:
        return "modelUnavailable";
    case LLMError::Kind::rateLimited:
        return "rateLimited";
    case LLMError::Kind::http:
        return "http";
    case LLMError::Kind::refused:
        return "refused";
    case LLMError::Kind::maxOutputTokens:
        return "maxOutputTokens";
    case LLMError::Kind::incomplete:
        return "incomplete";
    case LLMError::Kind::invalidResponse:
        return "invalidResponse";
    case LLMError::Kind::connection:
        return "connection";
    }
    return {};
}

} // namespace mirvak
