/*
 * Holds the steps around one provider call: preparing the schema and body, sending through the
 * transport, and judging the answer. Both sending functions map transport failures first, then
 * check the status, and only then let the content be used.
 */
#include "MirvakCore/llm/LLMClientSupport.h"

#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMJson.h"
#include "MirvakCore/platform/Json.h"

namespace mirvak::llmclient {

nlohmann::json schemaObject(const LLMResponseFormat& format) {
    auto schema = llmjson::parseObject(format.schema);
    if (!schema) {
        throw LLMError::invalidConfiguration("The response schema is not a JSON object.");
    }
    // The move is needed because *schema is not a plain local name, so returning it would copy the
    // whole JSON tree.
    return std::move(*schema);
}

std::string serializedBody(const nlohmann::json& body, std::int64_t maxRequestBytes, LLMProvider provider) {
    std::string text = json::compact(body);
    // The limit counts serialized bytes, so the text must be built before it can be measured; with
    // a limit of 100, 100 bytes pass and 101 throw.
    if (static_cast<std::int64_t>(text.size()) > maxRequestBytes) {
        throw LLMError::requestTooLarge(provider);
    }
    return text;
}

void checkStatus(std::int64_t status, LLMProvider provider, const std::string& model) {
    switch (status) {
    case 200:
        return;
    case 401:
        throw LLMError::unauthorized(provider);
    case 403:
    case 404:
        throw LLMError::modelUnavailable(provider, model);
    case 429:
        throw LLMError::rateLimited(provider);
    default:
        throw LLMError::http(provider, status);
    }
}

nlohmann::json answerObject(LLMTransport& transport, const HttpRequest& request, LLMProvider provider,
                            const std::string& model, std::stop_token stop) {
    const HttpBody answer =
        mappingTransportErrors(provider, [&] { return transport.data(request, maxAnswerBytes, stop); });
    // This stays outside the mapping wrapper, so status errors reach the caller unmapped, and
    // before parsing, so an error page is reported by its status, not as an invalid response.
    checkStatus(answer.response.status, provider, model);
    auto object = llmjson::parseObject(answer.body);
    if (!object) {
        throw LLMError::invalidResponse(provider);
    }
    return std::move(*object);
}

HttpLines openLines(LLMTransport& transport, const HttpRequest& request, LLMProvider provider,
                    const std::string& model, std::stop_token stop) {
    HttpLines answer = mappingTransportErrors(provider, [&] { return transport.lines(request, stop); });
    // A throw here destroys the unread line sequence along with answer.
    checkStatus(answer.response.status, provider, model);
    return answer;
}

} // namespace mirvak::llmclient
