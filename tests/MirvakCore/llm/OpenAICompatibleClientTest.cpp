/*
 * Runs the OpenAI-compatible client over the real curl transport against a small HTTP server, and
 * checks requests, answers and failures. Requests are first inspected through urlRequest, which
 * builds them without sending. After that, complete() reads whole answers and stream() delivers
 * text deltas followed by a completion or an error. Tables pair server answers with the expected
 * outcome, and the last tests cover connections that break, never open, or are closed by the
 * consumer.
 */
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/OpenAICompatibleClient.h"

#include "ClientTestSupport.h"
#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace mirvak {
namespace {

constexpr auto provider = LLMProvider::openAICompatible;

// The starting point for most requests here: no instructions, an output limit of 100 tokens and a
// request limit wide enough not to interfere. The effort is set so that its absence from the body
// can be shown.
LLMRequest twoMessages() {
    return {"",
            {LLMMessage::user("Hi"), LLMMessage::assistant("Hello")},
            LLMResponseFormat::text(),
            100,
            LLMEffort::max,
            1'000'000};
}

class OpenAICompatibleClientTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so clients share this transport
    // within one test but not between tests.
    std::shared_ptr<CurlLLMTransport> transport = std::make_shared<CurlLLMTransport>();

    // The base address ends in /v1, and the client adds /chat/completions to it.
    OpenAICompatibleClient clientFor(const test::FakeServer& server) const {
        return {LLMProviderConfiguration::make(provider, std::string("qwen3:8b"), server.url("/v1")), transport};
    }
    // With no address given, make() fills in the local default that TextRequestBody expects. This
    // client is used just to build requests, so nothing has to listen there.
    OpenAICompatibleClient offline() const {
        return {LLMProviderConfiguration::make(provider, std::string("qwen3:8b")), transport};
    }
};

TEST_F(OpenAICompatibleClientTest, TextRequestBody) {
    const auto request = offline().urlRequest(twoMessages(), false);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url.absoluteString(), "http://localhost:11434/v1/chat/completions");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    // Compares the whole list, so an Authorization header sent without a key would fail too.
    EXPECT_EQ(request.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
    // Effort is not sent; empty instructions give no system message.
    EXPECT_EQ(request.body,
              R"({"max_tokens":100,"messages":[{"content":"Hi","role":"user"},{"content":"Hello","role":"assistant"}],)"
              R"("model":"qwen3:8b","stream":false})");
}

TEST_F(OpenAICompatibleClientTest, SchemaRequestBody) {
    LLMRequest request = twoMessages();
    request.instructions = "Be brief.";
    request.messages.resize(1);
    request.format = LLMResponseFormat::jsonSchema("summary", R"({"type":"object","required":["a"]})");
    // The schema went in with "type" before "required" and comes out with its keys sorted, so it
    // is parsed and written anew, not pasted in as text. The instructions become a system message
    // ahead of the user's.
    EXPECT_EQ(
        offline().urlRequest(request, true).body,
        R"({"max_tokens":100,"messages":[{"content":"Be brief.","role":"system"},{"content":"Hi","role":"user"}],)"
        R"("model":"qwen3:8b","response_format":{"json_schema":{"name":"summary","schema":{"required":["a"],)"
        R"("type":"object"},"strict":true},"type":"json_schema"},"stream":true})");
}

TEST_F(OpenAICompatibleClientTest, BuildRefusals) {
    // Filled in by hand because make() would supply a default address.
    LLMProviderConfiguration noBase;
    noBase.provider = provider;
    noBase.model = "m";
    LLMRequest badSchema = twoMessages();
    badSchema.format = LLMResponseFormat::jsonSchema("s", "[1,2]");
    // The missing base address is reported before the schema is looked at.
    EXPECT_EQ(test::llmErrorOf([&] { OpenAICompatibleClient(noBase, transport).urlRequest(badSchema, false); }),
              LLMError::invalidConfiguration("Enter the local server's base URL."));
    // The same schema with an address present gets as far as the schema check: "[1,2]" is valid
    // JSON but an array.
    EXPECT_EQ(test::llmErrorOf([&] { offline().urlRequest(badSchema, false); }),
              LLMError::invalidConfiguration("The response schema is not a JSON object."));

    LLMRequest sized = twoMessages();
    const auto size = static_cast<std::int64_t>(offline().urlRequest(sized, false).body.size());
    // The limit is inclusive: a body of exactly this size passes, and one byte less is refused.
    // The limit itself is not part of the body, so changing it leaves the measured size correct.
    sized.maxRequestBytes = size;
    EXPECT_NO_THROW(offline().urlRequest(sized, false));
    sized.maxRequestBytes = size - 1;
    EXPECT_EQ(test::llmErrorOf([&] { offline().urlRequest(sized, false); }), LLMError::requestTooLarge(provider));
}

TEST_F(OpenAICompatibleClientTest, RequestTooLargeSendsNothing) {
    test::FakeServer server(test::jsonAnswer("{}"));
    LLMRequest request = twoMessages();
    request.maxRequestBytes = 10;
    EXPECT_EQ(test::llmErrorOf([&] { clientFor(server).complete(request, {}); }), LLMError::requestTooLarge(provider));
    // stream() reports the same refusal as complete(), here seen when the stream is drained.
    EXPECT_EQ(test::drain(clientFor(server).stream(request)).llmError(), LLMError::requestTooLarge(provider));
    // Shows that the size is checked before anything goes out, and not after a failed attempt.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OpenAICompatibleClientTest, StatusTable) {
    for (const auto& row : test::statusCases(provider, "qwen3:8b")) {
        SCOPED_TRACE(row.status);
        // The body is the same for each status, so the status alone has to select the error.
        test::FakeServer server(test::jsonAnswer(R"({"error":"x"})", row.status));
        EXPECT_EQ(test::llmErrorOf([&] { clientFor(server).complete(twoMessages(), {}); }), row.error);
        EXPECT_EQ(test::drain(clientFor(server).stream(twoMessages())).llmError(), row.error);
        // One request for complete() and one for stream(): neither repeats a call that failed.
        EXPECT_EQ(server.requests().size(), 2u);
    }
    EXPECT_EQ(
        LLMError::modelUnavailable(provider, "qwen3:8b").description(),
        "The local model server cannot use the model qwen3:8b. Check the model name, access and key permissions.");
}

TEST_F(OpenAICompatibleClientTest, CompleteReadsTheAnswer) {
    test::FakeServer server(test::jsonAnswer(
        R"({"id":"chat-1","model":"qwen3:8b-q4","choices":[{"finish_reason":"stop","message":{"content":"Hi there"}}],)"
        R"("usage":{"prompt_tokens":12,"completion_tokens":3}})"));
    // The model named by the server, qwen3:8b-q4, wins over the configured qwen3:8b.
    EXPECT_EQ(clientFor(server).complete(twoMessages(), {}),
              (LLMCompletion{"Hi there", "qwen3:8b-q4", "chat-1", LLMUsage{12, 3, std::nullopt}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/chat/completions");
    EXPECT_EQ(requests[0].header("Authorization"), "");
}

// Columns: name, answer body, expected completion or unusable reason.
struct AnswerCase {
    const char* name;
    std::string body;
    // Each row sets either this or the reason. The loop branches on it and reads the reason
    // without a further check, so a row with neither must not be added.
    std::optional<LLMCompletion> completion;
    std::optional<LLMError> reason;
};

TEST_F(OpenAICompatibleClientTest, AnswerTable) {
    // The finish reason is judged before the content: length wins even over a refusal in the same
    // message, and a missing or unfamiliar reason makes the answer incomplete although text is
    // there. Only after a stop does absent text count as an invalid response. Usage needs both
    // counts, so prompt tokens alone give none.
    const std::vector<AnswerCase> cases = {
        {"no usage, no model: the configured model",
         R"({"choices":[{"finish_reason":"stop","message":{"content":"ok"}}]})",
         LLMCompletion{"ok", "qwen3:8b", std::nullopt, std::nullopt}, std::nullopt},
        {"partial usage is no usage",
         R"({"choices":[{"finish_reason":"stop","message":{"content":"ok"}}],"usage":{"prompt_tokens":5}})",
         LLMCompletion{"ok", "qwen3:8b", std::nullopt, std::nullopt}, std::nullopt},
        {"cut off by length, with a refusal too",
         R"({"id":"c","model":"m2","choices":[{"finish_reason":"length","message":{"content":"par","refusal":"no"}}],)"
         R"("usage":{"prompt_tokens":5,"completion_tokens":7}})",
         std::nullopt, LLMError::maxOutputTokens(provider)},
        {"content filter", R"({"choices":[{"finish_reason":"content_filter","message":{"content":"x"}}]})",
         std::nullopt, LLMError::refused(provider)},
        {"refusal in the message", R"({"choices":[{"finish_reason":"stop","message":{"refusal":"No."}}]})",
         std::nullopt, LLMError::refused(provider)},
        {"other finish reason", R"({"choices":[{"finish_reason":"tool_calls","message":{"content":"x"}}]})",
         std::nullopt, LLMError::incomplete(provider)},
        {"missing finish reason", R"({"choices":[{"message":{"content":"x"}}]})", std::nullopt,
         LLMError::incomplete(provider)},
        {"null content", R"({"choices":[{"finish_reason":"stop","message":{"content":null}}]})", std::nullopt,
         LLMError::invalidResponse(provider)},
        {"no message", R"({"choices":[{"finish_reason":"stop"}]})", std::nullopt, LLMError::invalidResponse(provider)},
        {"no choices", R"({"choices":[]})", std::nullopt, LLMError::invalidResponse(provider)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::FakeServer server(test::jsonAnswer(row.body));
        if (row.completion) {
            EXPECT_EQ(clientFor(server).complete(twoMessages(), {}), *row.completion);
            continue;
        }
        const auto unusable = test::unusableOf([&] { clientFor(server).complete(twoMessages(), {}); });
        // Must end the test on failure, since the result is dereferenced next.
        ASSERT_TRUE(unusable);
        EXPECT_EQ(unusable->reason(), *row.reason);
    }
}

TEST_F(OpenAICompatibleClientTest, UnusableAnswerCarriesModelIdAndUsage) {
    test::FakeServer server(
        test::jsonAnswer(R"({"id":"c","model":"m2","choices":[{"finish_reason":"length","message":{"content":"par"}}],)"
                         R"("usage":{"prompt_tokens":5,"completion_tokens":7}})"));
    const auto unusable = test::unusableOf([&] { clientFor(server).complete(twoMessages(), {}); });
    ASSERT_TRUE(unusable);
    // The cut-off answer still reports what it cost: 5 and 7 tokens, under the server's model name
    // m2 and not the configured one.
    EXPECT_EQ(*unusable,
              LLMUnusableResponse(LLMError::maxOutputTokens(provider), "m2", "c", LLMUsage{5, 7, std::nullopt}));
}

TEST_F(OpenAICompatibleClientTest, BodyThatIsNoObjectIsABareInvalidResponse) {
    // One body parses but is an array, the other does not parse. Neither offers a model, id or
    // usage to carry along, so a plain error is expected here instead of an unusable response.
    for (const char* body : {"[1]", "not json"}) {
        SCOPED_TRACE(body);
        test::FakeServer server(test::jsonAnswer(body));
        EXPECT_EQ(test::llmErrorOf([&] { clientFor(server).complete(twoMessages(), {}); }),
                  LLMError::invalidResponse(provider));
    }
}

TEST_F(OpenAICompatibleClientTest, AnswerOverFourMillionBytesIsUnreadable) {
    // Valid JSON, padded with white space to one byte over the limit.
    const std::string answer = R"({"choices":[{"finish_reason":"stop","message":{"content":"ok"}}]})";
    test::FakeServer server(test::jsonAnswer(answer + std::string(4'000'001 - answer.size(), ' ')));
    EXPECT_EQ(test::llmErrorOf([&] { clientFor(server).complete(twoMessages(), {}); }),
              LLMError::invalidResponse(provider));

    // Exactly 4,000,000 bytes are still read, so the limit is inclusive, and the padding itself
    // does no harm.
    test::FakeServer atLimit(test::jsonAnswer(answer + std::string(4'000'000 - answer.size(), ' ')));
    EXPECT_EQ(clientFor(atLimit).complete(twoMessages(), {}).text, "ok");
}

TEST_F(OpenAICompatibleClientTest, StreamedDeltasAndCompletion) {
    // The pieces disagree on purpose. The first id, c1, is kept although c2 follows, while the
    // model is the last one named. Empty content produces no delta, and a null finish reason does
    // not end the answer.
    test::FakeServer server(test::streamAnswer(test::dataEvents({
        R"({"id":"c1","model":"qwen3:8b","choices":[{"delta":{"role":"assistant","content":""}}]})",
        R"({"id":"c2","choices":[{"delta":{"content":"Hel"}}]})",
        R"({"choices":[{"delta":{"content":"lo"},"finish_reason":null}]})",
        R"({"model":"qwen3:8b-final","choices":[{"delta":{},"finish_reason":"stop"}]})",
    })));
    const auto outcome = test::drain(clientFor(server).stream(twoMessages()));
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.deltas(), (std::vector<std::string>{"Hel", "lo"}));
    EXPECT_EQ(outcome.completion(), (LLMCompletion{"Hello", "qwen3:8b-final", "c1", std::nullopt}));
    ASSERT_EQ(server.requests().size(), 1u);
    // The flag has to reach the server, which would otherwise be free to answer in one piece.
    EXPECT_NE(server.requests()[0].body.find(R"("stream":true)"), std::string::npos);
}

// Columns: name, payloads, deltas before the end, the error it ends with.
struct StreamCase {
    const char* name;
    std::string body;
    std::vector<std::string> deltas;
    // Not optional, unlike in AnswerCase: each stream in the table ends in an error.
    LLMError error;
};

TEST_F(OpenAICompatibleClientTest, StreamFailureTable) {
    // The first two cases differ in the false passed to dataEvents, which leaves the body without
    // its closing event; both are incomplete, because nothing but a stop finishes an answer. An
    // error member counts by being present, even as null. Text that arrived before the failure is
    // still delivered, and a stop with no text at all is invalid rather than an empty answer.
    const std::vector<StreamCase> cases = {
        {"done without stop",
         test::dataEvents({R"({"choices":[{"delta":{"content":"a"}}]})"}),
         {"a"},
         LLMError::incomplete(provider)},
        {"end of body without stop",
         test::dataEvents({R"({"choices":[{"delta":{"content":"a"}}]})"}, false),
         {"a"},
         LLMError::incomplete(provider)},
        {"error member, even null",
         test::dataEvents({R"({"choices":[{"delta":{"content":"a"}}]})", R"({"error":null})"}),
         {"a"},
         LLMError::incomplete(provider)},
        {"length",
         test::dataEvents({R"({"choices":[{"delta":{"content":"a"},"finish_reason":"length"}]})"}),
         {"a"},
         LLMError::maxOutputTokens(provider)},
        {"content filter",
         test::dataEvents({R"({"choices":[{"delta":{},"finish_reason":"content_filter"}]})"}),
         {},
         LLMError::refused(provider)},
        {"refusal delta",
         test::dataEvents({R"({"choices":[{"delta":{"refusal":"No"}}]})"}),
         {},
         LLMError::refused(provider)},
        {"payload not an object", test::dataEvents({"[1]"}), {}, LLMError::invalidResponse(provider)},
        {"stop without text",
         test::dataEvents({R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"}),
         {},
         LLMError::invalidResponse(provider)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::FakeServer server(test::streamAnswer(row.body));
        const auto outcome = test::drain(clientFor(server).stream(twoMessages()));
        EXPECT_EQ(outcome.deltas(), row.deltas);
        // A consumer must not see a completion and an error for the same stream.
        EXPECT_EQ(outcome.completion(), std::nullopt);
        EXPECT_EQ(outcome.llmError(), row.error);
    }
}

TEST_F(OpenAICompatibleClientTest, StreamedTextOverTheLimitEndsAtTheCrossingDelta) {
    // Two halves make 2,000,000 bytes, which are still accepted; the single "b" after them crosses
    // the limit. The letters need no escaping, so they can be pasted straight into the JSON.
    const std::string half(1'000'000, 'a');
    const std::string chunk = R"({"choices":[{"delta":{"content":")" + half + R"("}}]})";
    test::FakeServer server(
        test::streamAnswer(test::dataEvents({chunk, chunk, R"({"choices":[{"delta":{"content":"b"}}]})"})));
    const auto outcome = test::drain(clientFor(server).stream(twoMessages()));
    // The delta that crosses the limit is not handed out, while the two before it are.
    EXPECT_EQ(outcome.deltas(), (std::vector<std::string>{half, half}));
    EXPECT_EQ(outcome.llmError(), LLMError::invalidResponse(provider));
}

TEST_F(OpenAICompatibleClientTest, ServerHangingUpMidStreamIsAConnectionError) {
    // Returning false makes the HTTP library drop the connection without the chunk that ends a
    // body. That sets this case apart from the table's body that ends properly but lacks a stop,
    // which is incomplete and not a connection error.
    test::FakeServer server([](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
            const std::string text = test::dataEvents({R"({"choices":[{"delta":{"content":"a"}}]})"}, false);
            sink.write(text.data(), text.size());
            return false;
        });
    });
    const auto outcome = test::drain(clientFor(server).stream(twoMessages()));
    EXPECT_EQ(outcome.deltas(), std::vector<std::string>{"a"});
    EXPECT_EQ(outcome.llmError(), LLMError::connection(provider));
}

TEST_F(OpenAICompatibleClientTest, NothingListeningIsAConnectionError) {
    // The server exists only inside the lambda. Its address is kept while the server is gone,
    // which gives a well-formed address with nothing behind it.
    const Url closed = [] {
        test::FakeServer server(test::jsonAnswer("{}"));
        return server.url("/v1");
    }();
    const OpenAICompatibleClient client(LLMProviderConfiguration::make(provider, std::string("m"), closed), transport);
    EXPECT_EQ(test::llmErrorOf([&] { client.complete(twoMessages(), {}); }), LLMError::connection(provider));
    EXPECT_EQ(test::drain(client.stream(twoMessages())).llmError(), LLMError::connection(provider));
}

TEST_F(OpenAICompatibleClientTest, ConsumerStoppingEarlyHangsUpWithoutAnError) {
    // The gates put the two threads in order: dropped tells the server that the stream is gone,
    // and serverDone tells the test that hungUp has its final value. All three variables are
    // declared before the server because its handler refers to them, and locals are destroyed in
    // reverse order.
    test::Gate dropped;
    test::Gate serverDone;
    std::atomic<bool> hungUp = false;
    test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            const std::string first = test::dataEvents({R"({"choices":[{"delta":{"content":"a"}}]})"}, false);
            sink.write(first.data(), first.size());
            // If the wait fails, no more is written and hungUp stays false, so the test fails at
            // its last check.
            if (dropped.wait()) {
                const std::string more = test::dataEvents({R"({"choices":[{"delta":{"content":"more"}}]})"}, false);
                hungUp = false;
                // The first writes after a hang-up can still succeed, because the system buffers
                // them, so writing goes on until one fails. The cap ends the loop if none does.
                for (int i = 0; i < 200000 && !hungUp; ++i) {
                    hungUp = !sink.write(more.data(), more.size());
                }
            }
            // Opened on either path, so the test is released even when the wait above failed.
            serverDone.open();
            return false;
        });
    });
    {
        // The braces end the stream's life after one delta; destroying it is the only signal to
        // stop that the client gets.
        auto stream = clientFor(server).stream(twoMessages());
        const auto first = stream.next();
        ASSERT_TRUE(first);
        EXPECT_EQ(std::get<LLMTextDelta>(*first).text, "a");
        // Dropping the stream here must not throw or report anything.
    }
    // Has to come after the block, or the server could write its further events while the stream
    // is still open.
    dropped.open();
    // Waiting first makes sure that the handler has finished its writes before hungUp is read.
    ASSERT_TRUE(serverDone.wait());
    EXPECT_TRUE(hungUp);
}

} // namespace
} // namespace mirvak
