/*
 * Checks the client from two sides. Offline tests build a request and compare its exact JSON
 * without sending it; the others point the client at a local fake server and check what complete()
 * and stream() make of a scripted answer. The JSON builders nest: message() output goes into an
 * array, which response() wraps in a full response object. Failures come in two forms, a bare
 * LLMError or an unusable response that also carries the model, id and usage, and the tables state
 * which form a given answer must produce.
 */
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/OpenAIResponsesClient.h"

#include "ClientTestSupport.h"
#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

constexpr auto provider = LLMProvider::openAI;

// The smallest request: empty instructions, one user message, a cap of 500 output tokens, no
// effort and a body limit of 1,000,000 bytes. Tests copy it and change only the fields they are
// about, so a new default here also changes the exact bodies expected below.
LLMRequest plain() {
    return {"", {LLMMessage::user("Hi")}, LLMResponseFormat::text(), 500, std::nullopt, 1'000'000};
}

// A response object with the given status and output items.
std::string response(const std::string& status, const std::string& output, const std::string& extra = "") {
    // Both output and extra are pasted in as raw JSON. The output must be a whole array with its
    // brackets, and extra must start with a comma because it follows the usage object. The fixed
    // counts here are what the tests expect back as LLMUsage{11, 22, 5}.
    return R"({"id":"resp_1","model":"gpt-5.6-luna-2026","status":")" + status + R"(","output":)" + output +
           R"(,"usage":{"input_tokens":11,"output_tokens":22,"output_tokens_details":{"reasoning_tokens":5}})" + extra +
           "}";
}

// The content is a raw JSON array of parts, and the result is a single output item without array
// brackets, so callers add "[" and "]" and join several items with commas.
std::string message(const std::string& content) {
    return R"({"type":"message","role":"assistant","content":)" + content + "}";
}

class OpenAIResponsesClientTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so clients share this transport within one
    // test but not across tests.
    std::shared_ptr<CurlLLMTransport> transport = std::make_shared<CurlLLMTransport>();

    // Same configuration and key as offline(), but the server's URL replaces the default endpoint.
    // The server must outlive the calls made through the client.
    OpenAIResponsesClient clientFor(const test::FakeServer& server) const {
        return {LLMProviderConfiguration::openAIDefault(), "sk-test", transport, server.url()};
    }
    // Without a URL argument the client targets the public endpoint, so use it only for
    // urlRequest(), which builds a request and sends nothing; complete() or stream() on it would
    // leave the machine.
    OpenAIResponsesClient offline() const { return {LLMProviderConfiguration::openAIDefault(), "sk-test", transport}; }
};

TEST_F(OpenAIResponsesClientTest, PublicEndpointAndHeaders) {
    // The second argument selects streaming; with false the body has no stream key at all, rather
    // than "stream":false.
    const auto request = offline().urlRequest(plain(), false);
    EXPECT_EQ(request.url.absoluteString(), "https://api.openai.com/v1/responses");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    // Comparing the whole vector fixes the order of the headers and also fails when an extra one
    // is added.
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"},
                                                                                 {"Authorization", "Bearer sk-test"}}));
}

TEST_F(OpenAIResponsesClientTest, TextRequestBody) {
    // Empty instructions are still sent; no reasoning, text or stream.
    EXPECT_EQ(offline().urlRequest(plain(), false).body,
              R"({"input":[{"content":"Hi","role":"user"}],"instructions":"","max_output_tokens":500,)"
              R"("model":"gpt-5.6-luna","service_tier":"default","store":false})");
}

TEST_F(OpenAIResponsesClientTest, SchemaEffortAndStreamRequestBody) {
    LLMRequest request = plain();
    request.instructions = "Summarise.";
    request.messages.push_back(LLMMessage::assistant("Sure"));
    request.effort = LLMEffort::xhigh;
    // The schema is written with "type" ahead of "properties" and ahead of "maxLength", yet the
    // expected body has them sorted. It is therefore parsed and embedded as JSON, not pasted as
    // text or sent as a quoted string.
    request.format = LLMResponseFormat::jsonSchema(
        "summary", R"({"type":"object","properties":{"a":{"type":"string","maxLength":4}}})");
    EXPECT_EQ(offline().urlRequest(request, true).body,
              R"({"input":[{"content":"Hi","role":"user"},{"content":"Sure","role":"assistant"}],)"
              R"("instructions":"Summarise.","max_output_tokens":500,"model":"gpt-5.6-luna",)"
              R"("reasoning":{"effort":"xhigh"},"service_tier":"default","store":false,"stream":true,)"
              R"("text":{"format":{"name":"summary","schema":{"properties":{"a":{"maxLength":4,"type":"string"}},)"
              R"("type":"object"},"strict":true,"type":"json_schema"}}})");
    // The rest of the body was compared above, so a search for the effort fragment is enough for
    // the second level.
    request.effort = LLMEffort::max;
    EXPECT_NE(offline().urlRequest(request, false).body.find(R"("reasoning":{"effort":"max"})"), std::string::npos);
}

TEST_F(OpenAIResponsesClientTest, BuildRefusals) {
    // An array, text that does not parse and a JSON string: two are valid JSON, but only an object
    // is accepted, and the three share one error.
    for (const char* schema : {"[]", "not json", "\"text\""}) {
        SCOPED_TRACE(schema);
        LLMRequest request = plain();
        request.format = LLMResponseFormat::jsonSchema("s", schema);
        EXPECT_EQ(test::llmErrorOf([&] { offline().urlRequest(request, false); }),
                  LLMError::invalidConfiguration("The response schema is not a JSON object."));
    }
    LLMRequest sized = plain();
    // The limit is not part of the body, so the size measured here still holds after
    // maxRequestBytes changes. A body of n bytes passes with a limit of n and is refused with n -
    // 1, which makes the limit inclusive.
    const auto size = static_cast<std::int64_t>(offline().urlRequest(sized, false).body.size());
    sized.maxRequestBytes = size;
    EXPECT_NO_THROW(offline().urlRequest(sized, false));
    sized.maxRequestBytes = size - 1;
    EXPECT_EQ(test::llmErrorOf([&] { offline().urlRequest(sized, false); }), LLMError::requestTooLarge(provider));
}

TEST_F(OpenAIResponsesClientTest, StatusTable) {
    for (const auto& row : test::statusCases(provider, "gpt-5.6-luna")) {
        SCOPED_TRACE(row.status);
        test::FakeServer server(test::jsonAnswer(R"({"error":{}})", row.status));
        // The same status must give the same error from complete() and from the drained stream.
        EXPECT_EQ(test::llmErrorOf([&] { clientFor(server).complete(plain(), {}); }), row.error);
        EXPECT_EQ(test::drain(clientFor(server).stream(plain())).llmError(), row.error);
        // One request for complete() and one for stream(): a count above two would mean that a
        // failing status was retried.
        EXPECT_EQ(server.requests().size(), 2u);
    }
}

TEST_F(OpenAIResponsesClientTest, CompleteReadsTheResponseObject) {
    test::FakeServer server(
        test::jsonAnswer(response("completed", "[" + message(R"([{"type":"output_text","text":"Done."}])") + "]")));
    // The model is the dated name from the answer, not the "gpt-5.6-luna" that was requested.
    EXPECT_EQ(clientFor(server).complete(plain(), {}),
              (LLMCompletion{"Done.", "gpt-5.6-luna-2026", "resp_1", LLMUsage{11, 22, 5}}));
    const auto requests = server.requests();
    // ASSERT stops the test here, since the next lines index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/responses");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test");
}

// Columns: name, response object, expected completion or unusable reason.
struct ResponseCase {
    const char* name;
    std::string body;
    // A row sets exactly one of completion and reason. The loop dereferences reason whenever
    // completion is empty, so a row with neither would read an empty optional.
    std::optional<LLMCompletion> completion;
    std::optional<LLMError> reason;
};

TEST_F(OpenAIResponsesClientTest, ResponseObjectTable) {
    const std::string text = message(R"([{"type":"output_text","text":"x"}])");
    // Missing usage fields differ in weight: without reasoning tokens only that count is empty,
    // but without output tokens the whole usage is dropped. Text parts are counted across
    // messages, so two are refused even when they are identical. An absent status counts as
    // incomplete although the row holds a usable text.
    const std::vector<ResponseCase> cases = {
        {"no model: empty model, usage without reasoning",
         R"({"status":"completed","output":[)" + text + R"(],"usage":{"input_tokens":1,"output_tokens":2}})",
         LLMCompletion{"x", "", std::nullopt, LLMUsage{1, 2, std::nullopt}}, std::nullopt},
        {"input tokens only: no usage",
         R"({"status":"completed","output":[)" + text + R"(],"usage":{"input_tokens":1}})",
         LLMCompletion{"x", "", std::nullopt, std::nullopt}, std::nullopt},
        {"other items and roles are skipped",
         response("completed", R"([{"type":"reasoning","content":[{"type":"output_text","text":"thought"}]},)"
                               R"({"type":"message","role":"user","content":[{"type":"output_text","text":"u"}]},)" +
                                   text + "]"),
         LLMCompletion{"x", "gpt-5.6-luna-2026", "resp_1", LLMUsage{11, 22, 5}}, std::nullopt},
        {"two output texts", response("completed", "[" + text + "," + text + "]"), std::nullopt,
         LLMError::invalidResponse(provider)},
        {"no output text", response("completed", "[]"), std::nullopt, LLMError::invalidResponse(provider)},
        {"empty text", response("completed", "[" + message(R"([{"type":"output_text","text":""}])") + "]"),
         std::nullopt, LLMError::invalidResponse(provider)},
        {"refusal wins over text",
         response("completed",
                  "[" + message(R"([{"type":"output_text","text":"x"},{"type":"refusal","refusal":"no"}])") + "]"),
         std::nullopt, LLMError::refused(provider)},
        {"incomplete at the token cap",
         response("incomplete", "[" + text + "]", R"(,"incomplete_details":{"reason":"max_output_tokens"})"),
         std::nullopt, LLMError::maxOutputTokens(provider)},
        {"incomplete for another reason",
         response("incomplete", "[" + text + "]", R"(,"incomplete_details":{"reason":"content_filter"})"), std::nullopt,
         LLMError::incomplete(provider)},
        {"no status", R"({"output":[)" + text + "]}", std::nullopt, LLMError::incomplete(provider)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::FakeServer server(test::jsonAnswer(row.body));
        if (row.completion) {
            EXPECT_EQ(clientFor(server).complete(plain(), {}), *row.completion);
            continue;
        }
        // A bare LLMError would not do here: the response object was read, so the failure has to
        // arrive as an unusable response.
        const auto unusable = test::unusableOf([&] { clientFor(server).complete(plain(), {}); });
        ASSERT_TRUE(unusable);
        EXPECT_EQ(unusable->reason(), *row.reason);
    }
}

TEST_F(OpenAIResponsesClientTest, UnusableAnswerCarriesItsUsage) {
    // The output is empty, which under a "completed" status gives invalidResponse. Getting
    // maxOutputTokens instead shows that the status is judged before the output.
    test::FakeServer server(
        test::jsonAnswer(response("incomplete", "[]", R"(,"incomplete_details":{"reason":"max_output_tokens"})")));
    const auto unusable = test::unusableOf([&] { clientFor(server).complete(plain(), {}); });
    ASSERT_TRUE(unusable);
    EXPECT_EQ(*unusable, LLMUnusableResponse(LLMError::maxOutputTokens(provider), "gpt-5.6-luna-2026", "resp_1",
                                             LLMUsage{11, 22, 5}));
}

TEST_F(OpenAIResponsesClientTest, StreamTakesTheFinalTextFromTheResponse) {
    // The final text ends in "!" while the deltas join to "Hello", so the assertion on the
    // completion can pass only if the text is taken from the completed response and not assembled
    // from the deltas.
    const std::string final = response("completed", "[" + message(R"([{"type":"output_text","text":"Hello!"}])") + "]");
    // The created event and the object without a type are passed over without an error. The delta
    // behind the completed event must not show up, because that event ends the stream.
    test::FakeServer server(test::streamAnswer(test::dataEvents({
        R"({"type":"response.created","response":{}})",
        R"({"type":"response.output_text.delta","delta":"Hel"})",
        R"({"no":"type"})",
        R"({"type":"response.output_text.delta","delta":"lo"})",
        R"({"type":"response.completed","response":)" + final + "}",
        R"({"type":"response.output_text.delta","delta":"after"})",
    })));
    const auto outcome = test::drain(clientFor(server).stream(plain()));
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.deltas(), (std::vector<std::string>{"Hel", "lo"}));
    EXPECT_EQ(outcome.completion(), (LLMCompletion{"Hello!", "gpt-5.6-luna-2026", "resp_1", LLMUsage{11, 22, 5}}));
}

TEST_F(OpenAIResponsesClientTest, StreamFailureTable) {
    struct Case {
        const char* name;
        std::vector<std::string> payloads;
        std::vector<std::string> deltas;
        // Exactly one of these two is set. A bare error is expected when no response object was
        // received, for example when the body ends early; unusable is expected when the terminal
        // event did carry one.
        std::optional<LLMError> bare;
        std::optional<LLMError> unusable;
    };
    const std::vector<Case> cases = {
        {"no terminal event",
         {R"({"type":"response.output_text.delta","delta":"a"})"},
         {"a"},
         LLMError::incomplete(provider),
         std::nullopt},
        {"refusal delta",
         {R"({"type":"response.refusal.delta","delta":"no"})"},
         {},
         LLMError::refused(provider),
         std::nullopt},
        {"error event", {R"({"type":"error","message":"x"})"}, {}, LLMError::incomplete(provider), std::nullopt},
        {"terminal without response",
         {R"({"type":"response.completed"})"},
         {},
         LLMError::invalidResponse(provider),
         std::nullopt},
        {"payload not an object", {"\"text\""}, {}, LLMError::invalidResponse(provider), std::nullopt},
        {"failed response without details",
         {R"({"type":"response.failed","response":{"status":"failed"}})"},
         {},
         std::nullopt,
         LLMError::incomplete(provider)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::FakeServer server(test::streamAnswer(test::dataEvents(row.payloads)));
        const auto outcome = test::drain(clientFor(server).stream(plain()));
        // Deltas delivered before the failure are kept: in the first row "a" arrives and the error
        // follows it.
        EXPECT_EQ(outcome.deltas(), row.deltas);
        EXPECT_EQ(outcome.completion(), std::nullopt);
        if (row.bare) {
            EXPECT_EQ(outcome.llmError(), row.bare);
        } else {
            // The next line dereferences the optional, so the test must stop here when it is
            // empty.
            ASSERT_TRUE(outcome.unusable());
            EXPECT_EQ(outcome.unusable()->reason(), *row.unusable);
        }
    }
}

TEST_F(OpenAIResponsesClientTest, StreamedDeltasOverTheLimitEndAtTheCrossingDelta) {
    // Two deltas of 1,000,000 bytes are both delivered, so a total of 2,000,000 is still allowed.
    // The third adds one byte, is not delivered and ends the stream. The error tells this apart
    // from a body that merely stops, which would give incomplete.
    const std::string half(1'000'000, 'a');
    const std::string delta = R"({"type":"response.output_text.delta","delta":")" + half + R"("})";
    test::FakeServer server(
        test::streamAnswer(test::dataEvents({delta, delta, R"({"type":"response.output_text.delta","delta":"b"})"})));
    const auto outcome = test::drain(clientFor(server).stream(plain()));
    EXPECT_EQ(outcome.deltas(), (std::vector<std::string>{half, half}));
    EXPECT_EQ(outcome.llmError(), LLMError::invalidResponse(provider));
}

} // namespace
} // namespace mirvak
