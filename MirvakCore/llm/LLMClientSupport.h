#pragma once

#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/llm/LLMRequest.h"
#include "MirvakCore/llm/LLMTransport.h"
#include "MirvakCore/llm/LLMTransportError.h"

#include <cstdint>
#include <exception>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

// Steps every provider client takes alike.
namespace mirvak::llmclient {

// How long a transfer may wait for more data.
inline constexpr std::int64_t requestTimeoutSeconds = 60;
// The largest non-streamed answer a client accepts.
inline constexpr std::int64_t maxAnswerBytes = 4'000'000;

// The schema object of a JSON-schema format. Throws
// `LLMError::invalidConfiguration("The response schema is not a JSON
// object.")` when the bytes do not parse or hold anything but an object.
nlohmann::json schemaObject(const LLMResponseFormat& format);

// The body as compact JSON with sorted members. Throws
// `LLMError::requestTooLarge(provider)` when it is longer than
// `maxRequestBytes` (exactly that length is accepted); an encoding failure
// passes unchanged.
std::string serializedBody(const nlohmann::json& body, std::int64_t maxRequestBytes, LLMProvider provider);

// Throws the error of a status other than 200: 401 unauthorized, 403 and
// 404 the configured model unavailable, 429 rate limited, anything else
// `http` with the status. The body of an error answer is never read.
void checkStatus(std::int64_t status, LLMProvider provider, const std::string& model);

// Sends a request whose answer is one JSON object of at most
// `maxAnswerBytes`: transport errors mapped, the status checked, and an
// answer that is not an object refused as `invalidResponse`.
nlohmann::json answerObject(LLMTransport& transport, const HttpRequest& request, LLMProvider provider,
                            const std::string& model, std::stop_token stop);

// Opens a streamed answer: transport errors mapped and the status checked
// before any line is read.
HttpLines openLines(LLMTransport& transport, const HttpRequest& request, LLMProvider provider,
                    const std::string& model, std::stop_token stop);

// Runs `body` and rethrows whatever it throws after `mapTransportError`.
template <class Body>
auto mappingTransportErrors(LLMProvider provider, Body&& body) -> decltype(body());

// ---------------------------------------------------------------------------
// Implementation

template <class Body>
auto mappingTransportErrors(LLMProvider provider, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        std::rethrow_exception(mapTransportError(std::current_exception(), provider));
    }
}

} // namespace mirvak::llmclient
