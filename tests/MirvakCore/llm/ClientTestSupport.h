/*
 * Turns the result of an event stream or a throwing call into plain values that a test can
 * compare. drain reads a stream to its end and returns a StreamOutcome, whose accessors pick out
 * the texts, the final completion or the typed error. llmErrorOf and unusableOf do this for a
 * single call and record a test failure when a different standard exception or none was thrown.
 * statusCases supplies a table of HTTP statuses with the error expected for each.
 */
#pragma once

#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMEventStream.h"
#include "MirvakCore/llm/LLMUnusableResponse.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// Everything a stream delivered and the error it ended with (null: ended
// normally).
struct StreamOutcome {
    std::vector<LLMStreamEvent> events;
    std::exception_ptr error;

    std::vector<std::string> deltas() const {
        std::vector<std::string> texts;
        for (const auto& event : events) {
            if (const auto* delta = std::get_if<LLMTextDelta>(&event)) {
                texts.push_back(delta->text);
            }
        }
        return texts;
    }
    // Looks at the last event only: a delta followed by a completion gives that completion, while
    // a completion followed by a delta gives nothing.
    std::optional<LLMCompletion> completion() const {
        if (!events.empty()) {
            if (const auto* completion = std::get_if<LLMCompletion>(&events.back())) {
                return *completion;
            }
        }
        return std::nullopt;
    }
    // The bare `LLMError` the stream ended with.
    std::optional<LLMError> llmError() const {
        // An exception_ptr can't be inspected directly, so it is rethrown and sorted by type. A
        // null one must not be rethrown, hence the check.
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const LLMError& llmError) {
            return llmError;
        } catch (...) {
        }
        return std::nullopt;
    }
    // Empty both for a normal end and for an error of another type; the error field tells the two
    // apart.
    std::optional<LLMUnusableResponse> unusable() const {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const LLMUnusableResponse& unusable) {
            return unusable;
        } catch (...) {
        }
        return std::nullopt;
    }
};

inline StreamOutcome drain(LLMEventStream stream) {
    StreamOutcome outcome;
    try {
        while (auto event = stream.next()) {
            outcome.events.push_back(std::move(*event));
        }
    } catch (...) {
        // Events received before the failure stay in the outcome, so a test can check both.
        outcome.error = std::current_exception();
    }
    return outcome;
}

// What a call threw: the `LLMError` itself, or nothing (with a test
// failure) when it threw anything else or nothing.
inline std::optional<LLMError> llmErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const LLMError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "the call did not fail";
    return std::nullopt;
}

inline std::optional<LLMUnusableResponse> unusableOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const LLMUnusableResponse& unusable) {
        return unusable;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "the call did not fail";
    return std::nullopt;
}

// Columns: HTTP status, the error every client reports for it.
struct StatusCase {
    int status;
    LLMError error;
};

// 500, 402 and 307 map to the general error that carries the number, while 403 and 404 share the
// one that names the model.
inline std::vector<StatusCase> statusCases(LLMProvider provider, const std::string& model) {
    return {
        {401, LLMError::unauthorized(provider)},
        {403, LLMError::modelUnavailable(provider, model)},
        {404, LLMError::modelUnavailable(provider, model)},
        {429, LLMError::rateLimited(provider)},
        {500, LLMError::http(provider, 500)},
        {402, LLMError::http(provider, 402)},
        {307, LLMError::http(provider, 307)},
    };
}

} // namespace mirvak::test
