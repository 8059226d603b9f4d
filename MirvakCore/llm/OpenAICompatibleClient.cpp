/*
 * Sends chat completion requests to a server at a configured base URL and turns its answers into
 * completions or errors. complete and stream share urlRequest and differ there only in the stream
 * flag. complete reads one JSON answer through usageOf and answerText; runStream reads server-sent
 * events, yields each piece of text as it arrives and ends with the whole text as one
 * LLMCompletion. Both ways judge the finish reason with checkFinishReason and pass the final text
 * through checkedCompletionText.
 */
#include "MirvakCore/llm/OpenAICompatibleClient.h"

#include "MirvakCore/llm/LLMClientSupport.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMJson.h"
#include "MirvakCore/llm/LLMUnusableResponse.h"
#include "MirvakCore/llm/ServerSentEventReader.h"

#include <utility>

namespace mirvak {

namespace {

constexpr LLMProvider provider = LLMProvider::openAICompatible;

// "stop" passes; the other reasons are the error they stand for.
void checkFinishReason(const std::string& reason) {
    if (reason == "stop") {
        return;
    }
    if (reason == "length") {
        throw LLMError::maxOutputTokens(provider);
    }
    if (reason == "content_filter") {
        throw LLMError::refused(provider);
    }
    throw LLMError::incomplete(provider);
}

// Gives usage only when both token counts are there; one count alone is dropped instead of being
// reported with a made-up partner. Missing usage is not an error.
std::optional<LLMUsage> usageOf(const nlohmann::json& answer) {
    const auto* usage = llmjson::object("usage", answer);
    if (usage == nullptr) {
        return std::nullopt;
    }
    const auto input = llmjson::integer("prompt_tokens", *usage);
    const auto output = llmjson::integer("completion_tokens", *usage);
    if (!input || !output) {
        return std::nullopt;
    }
    return LLMUsage{*input, *output, std::nullopt};
}

// The text of a 200 answer, or the `LLMError` that makes it unusable.
std::string answerText(const nlohmann::json& answer) {
    const auto choices = llmjson::objects("choices", answer);
    if (choices.empty()) {
        throw LLMError::invalidResponse(provider);
    }
    // Only the first choice is read; further ones are ignored.
    const nlohmann::json& choice = *choices.front();
    // Before the message: an answer cut off by length is reported as such
    // even when its message also holds a refusal.
    const auto reason = llmjson::string("finish_reason", choice);
    if (!reason) {
        throw LLMError::incomplete(provider);
    }
    checkFinishReason(*reason);
    std::string text;
    // A missing message or content leaves the text empty, and checkedCompletionText receives it
    // like any other text.
    if (const auto* message = llmjson::object("message", choice)) {
        const auto refusal = llmjson::string("refusal", *message);
        if (refusal && !refusal->empty()) {
            throw LLMError::refused(provider);
        }
        text = llmjson::string("content", *message).value_or("");
    }
    return checkedCompletionText(std::move(text), provider);
}

} // namespace

OpenAICompatibleClient::OpenAICompatibleClient(LLMProviderConfiguration configuration,
                                               std::shared_ptr<LLMTransport> transport)
    : configuration_(std::move(configuration)), transport_(std::move(transport)) {}

// Needs a base URL and throws before building anything when there is none. The model name and the
// output token limit go into the body as given.
HttpRequest OpenAICompatibleClient::urlRequest(const LLMRequest& request, bool stream) const {
    if (!configuration_.baseURL) {
        throw LLMError::invalidConfiguration("Enter the local server's base URL.");
    }
    auto messages = nlohmann::json::array();
    // The instructions become the system message and must come first; when they are empty the
    // message is left out instead of being sent blank. The conversation follows in its own order.
    if (!request.instructions.empty()) {
        messages.push_back({{"role", "system"}, {"content", request.instructions}});
    }
    for (const auto& message : request.messages) {
        messages.push_back({{"role", toString(message.role)}, {"content", message.text}});
    }
    nlohmann::json body = {
        {"model", configuration_.model},
        {"messages", std::move(messages)},
        {"max_tokens", request.maxOutputTokens},
        {"stream", stream},
    };
    // For other formats the field is left out altogether, so the server answers in its default
    // form.
    if (request.format.kind == LLMResponseFormat::Kind::jsonSchema) {
        body["response_format"] = {
            {"type", "json_schema"},
            {"json_schema",
             {{"name", request.format.name}, {"strict", true}, {"schema", llmclient::schemaObject(request.format)}}},
        };
    }
    HttpRequest http;
    http.method = "POST";
    http.url = configuration_.baseURL->appendingPathComponent("chat/completions");
    http.timeout = std::chrono::seconds(llmclient::requestTimeoutSeconds);
    http.headers = {{"Content-Type", "application/json"}};
    http.body = llmclient::serializedBody(body, request.maxRequestBytes, provider);
    return http;
}

LLMCompletion OpenAICompatibleClient::complete(const LLMRequest& request, std::stop_token stop) const {
    const HttpRequest http = urlRequest(request, false);
    const nlohmann::json object = llmclient::answerObject(*transport_, http, provider, configuration_.model, stop);
    const auto usage = usageOf(object);
    // Prefers the model the server names, which may differ from the one asked for, and falls back
    // to the configured name.
    const std::string model = llmjson::string("model", object).value_or(configuration_.model);
    const auto responseID = llmjson::string("id", object);
    // Model, response id and usage are read before this point so that an answer with unusable
    // text, such as one cut off by length, still reports them along with the reason.
    try {
        return {answerText(object), model, responseID, usage};
    } catch (const LLMError& reason) {
        throw LLMUnusableResponse(reason, model, responseID, usage);
    }
}

LLMEventStream OpenAICompatibleClient::stream(const LLMRequest& request) const {
    // The closure holds its own copies of the client and the request, so the stream may outlive
    // both originals. The copied client shares ownership of the transport and keeps it alive
    // during the run.
    return LLMEventStream::start(
        [client = *this, request](LLMEventSink& sink, std::stop_token stop) { client.runStream(request, sink, stop); });
}

// Ends in one of three ways: a final LLMCompletion, an exception, or a quiet return once the sink
// takes no more.
void OpenAICompatibleClient::runStream(const LLMRequest& request, LLMEventSink& sink, std::stop_token stop) const {
    const HttpRequest http = urlRequest(request, true);
    HttpLines answer = llmclient::openLines(*transport_, http, provider, configuration_.model, stop);
    ServerSentEventReader payloads(answer.lines, provider);

    std::string text;
    std::string model = configuration_.model;
    std::optional<std::string> responseID;
    bool finished = false;
    while (const auto payload = payloads.next(stop)) {
        const auto chunk = llmjson::parseObject(*payload);
        // One payload that is not a JSON object ends the whole stream, even after text has been
        // passed on.
        if (!chunk) {
            throw LLMError::invalidResponse(provider);
        }
        if (chunk->contains("error")) {
            throw LLMError::incomplete(provider);
        }
        // Keeps the first id found, whereas the model name below follows the latest chunk that
        // gives one.
        if (!responseID) {
            responseID = llmjson::string("id", *chunk);
        }
        if (const auto named = llmjson::string("model", *chunk)) {
            model = *named;
        }
        const auto choices = llmjson::objects("choices", *chunk);
        // A chunk without choices is no error; its id and model have already been taken.
        if (choices.empty()) {
            continue;
        }
        const nlohmann::json& choice = *choices.front();
        if (const auto* delta = llmjson::object("delta", choice)) {
            const auto refusal = llmjson::string("refusal", *delta);
            if (refusal && !refusal->empty()) {
                throw LLMError::refused(provider);
            }
            const auto content = llmjson::string("content", *delta);
            if (content && !content->empty()) {
                text += *content;
                // Checked on the collected text before the new piece is yielded, so the piece that
                // passes the limit is not sent on.
                if (static_cast<std::int64_t>(text.size()) > maxCompletionTextBytes) {
                    throw LLMError::invalidResponse(provider);
                }
                if (!sink.yield(LLMTextDelta{*content})) {
                    return;
                }
            }
        }
        // Read after the delta, so text in the same chunk is delivered before a reason such as
        // "length" throws. After "stop" the loop still reads on until the payloads end.
        if (const auto reason = llmjson::string("finish_reason", choice)) {
            if (*reason != "stop") {
                checkFinishReason(*reason);
            }
            finished = true;
        }
    }
    // Payloads that end without a finish reason mean a broken-off answer, which must not pass as a
    // complete one although its pieces were already yielded.
    if (!finished) {
        throw LLMError::incomplete(provider);
    }
    // Repeats the whole text in one event after the deltas. Usage stays empty because token counts
    // are not collected while streaming.
    sink.yield(LLMCompletion{checkedCompletionText(std::move(text), provider), model, responseID, std::nullopt});
}

} // namespace mirvak
