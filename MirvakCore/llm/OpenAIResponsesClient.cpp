/*
 * Builds the JSON request for the Responses API and turns the answer into an LLMCompletion, either
 * from one body or from a server-sent-event stream. Both routes get their request from urlRequest
 * and hand the final response object to completion, so the rules for status, refusals and text
 * live in one place. While streaming, text deltas go to the sink as they arrive; they are counted
 * but not collected, because the final text comes from the closing event.
 */
#include "MirvakCore/llm/OpenAIResponsesClient.h"

#include "MirvakCore/llm/LLMClientSupport.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMJson.h"
#include "MirvakCore/llm/LLMUnusableResponse.h"
#include "MirvakCore/llm/ServerSentEventReader.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

constexpr LLMProvider provider = LLMProvider::openAI;

// Usage is all or nothing for the two main counts: if either cannot be read as an integer, the
// caller gets no usage instead of a half-filled one. The reasoning count is optional. Input 10,
// output 5 and no details object give {10, 5, nullopt}.
std::optional<LLMUsage> usageOf(const nlohmann::json& response) {
    const auto* usage = llmjson::object("usage", response);
    if (usage == nullptr) {
        return std::nullopt;
    }
    const auto input = llmjson::integer("input_tokens", *usage);
    const auto output = llmjson::integer("output_tokens", *usage);
    if (!input || !output) {
        return std::nullopt;
    }
    std::optional<std::int64_t> reasoning;
    if (const auto* details = llmjson::object("output_tokens_details", *usage)) {
        reasoning = llmjson::integer("reasoning_tokens", *details);
    }
    return LLMUsage{*input, *output, reasoning};
}

// The one output text of a completed response, or the reason it is
// unusable.
std::string outputText(const nlohmann::json& response) {
    // These pointers refer into response, so they hold only while the caller's object is alive and
    // unchanged. Parts of all assistant messages are pooled before they are judged, so a refusal
    // in a second message still outranks text in the first.
    std::vector<const nlohmann::json*> parts;
    for (const auto* item : llmjson::objects("output", response)) {
        if (llmjson::string("type", *item) == "message" && llmjson::string("role", *item) == "assistant") {
            for (const auto* part : llmjson::objects("content", *item)) {
                parts.push_back(part);
            }
        }
    }
    // A refusal wins over any text in the same answer.
    for (const auto* part : parts) {
        if (llmjson::string("type", *part) == "refusal") {
            throw LLMError::refused(provider);
        }
    }
    std::vector<std::string> texts;
    for (const auto* part : parts) {
        if (llmjson::string("type", *part) == "output_text") {
            if (auto text = llmjson::string("text", *part)) {
                texts.push_back(std::move(*text));
            }
        }
    }
    // Exactly one text is accepted; several are neither joined nor chosen between. An output_text
    // part without a readable text string is not counted.
    if (texts.size() != 1) {
        throw LLMError::invalidResponse(provider);
    }
    return checkedCompletionText(std::move(texts.front()), provider);
}

} // namespace

const Url& OpenAIResponsesClient::publicEndpointBase() {
    static const Url url = *Url::parse("https://api.openai.com");
    return url;
}

OpenAIResponsesClient::OpenAIResponsesClient(LLMProviderConfiguration configuration, std::string apiKey,
                                             std::shared_ptr<LLMTransport> transport, Url endpointBase)
    : configuration_(std::move(configuration)),
      apiKey_(std::move(apiKey)),
      transport_(std::move(transport)),
      endpoint_(endpointBase.appendingPathComponent("v1/responses")) {}

HttpRequest OpenAIResponsesClient::urlRequest(const LLMRequest& request, bool stream) const {
    auto input = nlohmann::json::array();
    for (const auto& message : request.messages) {
        input.push_back({{"role", toString(message.role)}, {"content", message.text}});
    }
    nlohmann::json body = {
        {"model", configuration_.model},
        {"service_tier", "default"},
        {"store", false},
        {"max_output_tokens", request.maxOutputTokens},
        {"instructions", request.instructions},
        {"input", std::move(input)},
    };
    if (request.effort) {
        body["reasoning"] = {{"effort", toString(*request.effort)}};
    }
    if (request.format.kind == LLMResponseFormat::Kind::jsonSchema) {
        // schemaObject throws for a schema that is not a JSON object, so such a request fails
        // here, before anything is sent.
        body["text"] = {{"format",
                         {{"type", "json_schema"},
                          {"name", request.format.name},
                          {"strict", true},
                          {"schema", llmclient::schemaObject(request.format)}}}};
    }
    if (stream) {
        body["stream"] = true;
    }
    HttpRequest http;
    http.method = "POST";
    http.url = endpoint_;
    http.timeout = std::chrono::seconds(llmclient::requestTimeoutSeconds);
    http.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + apiKey_}};
    http.body = llmclient::serializedBody(body, request.maxRequestBytes, provider);
    return http;
}

LLMCompletion OpenAIResponsesClient::completion(const nlohmann::json& response) {
    // Model, id and usage are read before the try block so that the catch below can attach them
    // even to a refused or cut-off answer. A missing model becomes an empty string, while a
    // missing id stays absent.
    const auto usage = usageOf(response);
    const std::string model = llmjson::string("model", response).value_or("");
    const auto responseID = llmjson::string("id", response);
    try {
        // A missing status compares unequal to "completed" and so counts as incomplete. Only the
        // reason "max_output_tokens" gets its own error; any other reason, or none, ends in the
        // general one.
        if (llmjson::string("status", response) != "completed") {
            const auto* details = llmjson::object("incomplete_details", response);
            if (details != nullptr && llmjson::string("reason", *details) == "max_output_tokens") {
                throw LLMError::maxOutputTokens(provider);
            }
            throw LLMError::incomplete(provider);
        }
        return {outputText(response), model, responseID, usage};
    } catch (const LLMError& reason) {
        throw LLMUnusableResponse(reason, model, responseID, usage);
    }
}

LLMCompletion OpenAIResponsesClient::complete(const LLMRequest& request, std::stop_token stop) const {
    const HttpRequest http = urlRequest(request, false);
    const nlohmann::json object = llmclient::answerObject(*transport_, http, provider, configuration_.model, stop);
    return completion(object);
}

LLMEventStream OpenAIResponsesClient::stream(const LLMRequest& request) const {
    // The closure copies the client and the request, so the stream does not need either to outlive
    // this call. The copies share one transport through its shared_ptr.
    return LLMEventStream::start(
        [client = *this, request](LLMEventSink& sink, std::stop_token stop) { client.runStream(request, sink, stop); });
}

void OpenAIResponsesClient::runStream(const LLMRequest& request, LLMEventSink& sink, std::stop_token stop) const {
    const HttpRequest http = urlRequest(request, true);
    HttpLines answer = llmclient::openLines(*transport_, http, provider, configuration_.model, stop);
    // The reader keeps a reference to answer.lines, so answer must be declared first and stay in
    // place until the loop ends.
    ServerSentEventReader payloads(answer.lines, provider);

    std::int64_t streamedBytes = 0;
    while (const auto payload = payloads.next(stop)) {
        const auto event = llmjson::parseObject(*payload);
        if (!event) {
            throw LLMError::invalidResponse(provider);
        }
        const auto type = llmjson::string("type", *event);
        if (!type) {
            continue;
        }
        if (*type == "response.output_text.delta") {
            const auto delta = llmjson::string("delta", *event);
            if (!delta) {
                continue;
            }
            // The bound is checked on the running sum before the delta is passed on, so the delta
            // that crosses it never reaches the sink.
            streamedBytes += static_cast<std::int64_t>(delta->size());
            if (streamedBytes > maxCompletionTextBytes) {
                throw LLMError::invalidResponse(provider);
            }
            // A false result from yield ends the run quietly, with neither a completion nor an
            // error.
            if (!sink.yield(LLMTextDelta{*delta})) {
                return;
            }
        } else if (*type == "response.refusal.delta" || *type == "response.refusal.done") {
            throw LLMError::refused(provider);
        } else if (*type == "response.completed" || *type == "response.incomplete" || *type == "response.failed") {
            // The three closing events are read alike: the status inside the response object
            // decides, not the event name. A failed response therefore leaves completion as an
            // LLMUnusableResponse with whatever usage it reported.
            const auto* response = llmjson::object("response", *event);
            if (response == nullptr) {
                throw LLMError::invalidResponse(provider);
            }
            sink.yield(completion(*response));
            return;
        } else if (*type == "error") {
            throw LLMError::incomplete(provider);
        }
    }
    // Payloads that run out before a closing event mean the answer was cut short, even if deltas
    // were already delivered.
    throw LLMError::incomplete(provider);
}

} // namespace mirvak
