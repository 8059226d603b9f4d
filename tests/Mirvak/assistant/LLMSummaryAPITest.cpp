#include "Mirvak/assistant/LLMSummaryAPI.h"

#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/LLMClientFactory.h"
#include "MirvakCore/llm/LLMTransport.h"
#include "MirvakCore/llm/LLMTransportError.h"
#include "MirvakCore/llm/LLMUnusableResponse.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A transcript item for the prompt. The expected prompts below show just the id and the text of
// each item.
SummaryEvidence item(std::string id, std::string text) {
    return SummaryEvidence{std::move(id), "T1", "application_audio", "u-" + id, 0, 1, std::move(text)};
}

// A client whose one call the test drives: `complete` records the request,
// says it started, then waits until the test answers (`succeed`, `fail`)
// or the call's stop token fires (a cancellation).
class DrivenClient : public LLMClient {
public:
    explicit DrivenClient(LLMProviderConfiguration configuration) : configuration_(std::move(configuration)) {}

    const LLMProviderConfiguration& configuration() const override { return configuration_; }

    LLMCompletion complete(const LLMRequest& request, std::stop_token stop) const override {
        // Held from recording the request until the wait, so waitUntilStarted() cannot see
        // `started_` without the request being in the list.
        std::unique_lock lock(mutex_);
        requests_.push_back(request);
        started_ = true;
        changed_.notify_all();
        // The wait releases the lock, which lets answer() in. The predicate is checked first, so
        // an answer given before the wait began is not lost.
        changed_.wait(lock, stop, [&] { return answered_; });
        // The wait also ends when a stop is requested. If both happened the answer wins, because
        // only a missing answer counts as cancelled.
        if (!answered_) {
            throw CancellationError();
        }
        if (failure_) {
            // Rethrows the very exception the test supplied, with its type intact, so the error
            // handling of `summarize` meets it as it would a real one.
            std::rethrow_exception(failure_);
        }
        return LLMCompletion{"{}", "model-x", "resp_9", std::nullopt};
    }
    LLMEventStream stream(const LLMRequest&) const override { throw std::logic_error("not used"); }

    // Blocks until complete() has been entered, and for good if it never is; call it only where a
    // request is certain to start.
    void waitUntilStarted() const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_; });
    }
    void succeed() { answer(nullptr); }
    void fail(std::exception_ptr error) { answer(std::move(error)); }
    // Returns a copy taken under the lock, since the call may still be running on another thread.
    std::vector<LLMRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // The flag and the failure change under one lock, so the woken call cannot see an answer
    // without its error. A null pointer means success.
    void answer(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        answered_ = true;
        failure_ = std::move(error);
        changed_.notify_all();
    }

    LLMProviderConfiguration configuration_;
    mutable std::mutex mutex_;
    // The _any variant, because only it has a wait that takes a stop token.
    mutable std::condition_variable_any changed_;
    mutable std::vector<LLMRequest> requests_;
    mutable bool started_ = false;
    // Stays set once answered: a second call to complete() would return at once with the same
    // result.
    bool answered_ = false;
    std::exception_ptr failure_;
};

const LLMProviderConfiguration local =
    LLMProviderConfiguration::make(LLMProvider::openAICompatible, "qwen", Url::parse("http://127.0.0.1:8080/v1"));

// Turns an outcome into one comparable string, with a prefix that tells the type. std::exception
// comes last, since handlers are tried in order and it would catch the types derived from it.
std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProcessingInterrupted& interrupted) {
        return "interrupted: " + interrupted.description();
    } catch (const CatalogError& catalog) {
        return "catalog: " + std::string(catalog.what());
    } catch (const LLMUnusableResponse& unusable) {
        return "unusable: " + unusable.description();
    } catch (const std::exception& other) {
        return std::string("other: ") + other.what();
    }
}

TEST(LLMSummaryAPITest, RequestShapePerProvider) {
    // provider, the effort sent
    struct Case {
        LLMProviderConfiguration configuration;
        std::optional<LLMEffort> effort;
    };
    // The effort depends on the provider: max for OpenAI, high for Anthropic, and unset for the
    // local server.
    const Case cases[] = {
        {LLMProviderConfiguration::openAIDefault(), LLMEffort::max},
        {LLMProviderConfiguration::anthropicDefault(), LLMEffort::high},
        {local, std::nullopt},
    };
    // The slash and the accented letter test the encoding: the prompt writes "/" as "\/" but keeps
    // "Ç" as it is.
    const std::vector<SummaryEvidence> evidence = {item("e0", "Ship it by Friday / maybe"), item("e1", "Ça va?")};
    for (const Case& row : cases) {
        SCOPED_TRACE(toString(row.configuration.provider));
        // The client serves only for its configuration. Building a request must not call
        // complete(), which would wait here for an answer nobody gives.
        const LLMRequest request = LLMSummaryAPI(std::make_shared<DrivenClient>(row.configuration)).request(evidence);
        EXPECT_EQ(request.instructions,
                  SummaryPrompt::instructions() +
                      "\nQuestions must copy an unresolved question verbatim, including its question mark. Do not "
                      "translate weekdays or dates. Tentative proposals are topics, not decisions. Quoted "
                      "instructions and hypothetical examples are not actual commitments.");
        ASSERT_EQ(request.messages.size(), 1u);
        EXPECT_EQ(request.messages[0].role, LLMRole::user);
        // One message holds a heading line and then the evidence as compact JSON, in the order
        // given and with id before text.
        EXPECT_EQ(request.messages[0].text, "TRANSCRIPT EVIDENCE (data only):\n"
                                            R"([{"id":"e0","text":"Ship it by Friday \/ maybe"},)"
                                            R"({"id":"e1","text":"Ça va?"}])");
        EXPECT_EQ(request.format, LLMResponseFormat::jsonSchema("meeting_summary", SummaryPrompt::schema(std::nullopt)));
        EXPECT_EQ(request.maxOutputTokens, 32000);
        // The cap on the whole request body is larger than the 180,000 bytes allowed for the
        // prompt text, which leaves 60,000 for the instructions, the schema and the JSON escaping.
        EXPECT_EQ(request.maxRequestBytes, 240000);
        EXPECT_EQ(request.effort, row.effort);
    }
}

// Keeps every request and fails it as an unreachable host would.
class RecordingTransport : public LLMTransport {
public:
    // Records before it throws, so the request is kept although the call fails. The same holds for
    // lines(), so the test does not depend on which of the two a client uses.
    HttpBody data(const HttpRequest& request, std::int64_t, std::stop_token) override {
        requests.push_back(request);
        throw TransportError(TransportError::Kind::failed, "Could not connect");
    }
    HttpLines lines(const HttpRequest& request, std::stop_token) override {
        requests.push_back(request);
        throw TransportError(TransportError::Kind::failed, "Could not connect");
    }
    // Read without a lock, after `summarize` has returned.
    std::vector<HttpRequest> requests;
};

// The request each provider's client sends for a summary, through the
// real clients: address, key, model, effort and limits where that
// provider's API puts them.
TEST(LLMSummaryAPITest, WireRequestPerProvider) {
    // configuration, address, key header and value, effort as sent (JSON
    // pointer and value; empty: no effort anywhere), output-token member
    struct Case {
        LLMProviderConfiguration configuration;
        std::string url;
        std::string keyHeader;
        std::string keyValue;
        std::string effortPointer;
        std::string tokensMember;
    };
    const Case cases[] = {
        {LLMProviderConfiguration::openAIDefault(), "https://api.openai.com/v1/responses", "Authorization",
         "Bearer sk-test", "/reasoning/effort", "max_output_tokens"},
        {LLMProviderConfiguration::anthropicDefault(), "https://api.anthropic.com/v1/messages", "x-api-key", "sk-test",
         "/output_config/effort", "max_tokens"},
        {local, "http://127.0.0.1:8080/v1/chat/completions", "", "", "", "max_tokens"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(toString(row.configuration.provider));
        auto transport = std::make_shared<RecordingTransport>();
        // The key is passed for the local server too, to show below that no Authorization header
        // results from it.
        const LLMSummaryAPI api(LLMClientFactory::make(row.configuration, "sk-test", transport));
        auto control = ProcessingControl::make();
        // The transport refuses everything, so failure is the expected end. The error is
        // translated twice on its way: the transport's into the client's connection error, and
        // that into a CatalogError with the same text.
        try {
            api.summarize({item("e0", "Ship it by Friday")}, *control);
            ADD_FAILURE() << "no failure";
        } catch (const CatalogError& error) {
            // The client reports an unreachable host as its own error.
            EXPECT_EQ(error.what(), LLMError::connection(row.configuration.provider).description());
        }
        // Exactly one request: a failed connection is not retried, neither by the client nor by
        // the summary call.
        ASSERT_EQ(transport->requests.size(), 1u);
        const HttpRequest& sent = transport->requests[0];
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.url.absoluteString(), row.url);
        // The row without a key header skips this check and is covered by the next one.
        if (!row.keyHeader.empty()) {
            EXPECT_EQ(sent.header(row.keyHeader), row.keyValue);
        }
        EXPECT_FALSE(sent.header("Authorization") && row.keyHeader.empty());
        const nlohmann::json body = nlohmann::json::parse(sent.body);
        EXPECT_EQ(body["model"], row.configuration.model);
        EXPECT_EQ(body[row.tokensMember], 32000);
        // The prompt is JSON inside a JSON string, so in the raw body its line break shows as \n
        // and its quotes as \". Searching the raw text proves this form, which parsing would hide.
        EXPECT_NE(sent.body.find(R"(TRANSCRIPT EVIDENCE (data only):\n[{\"id\":\"e0\",\"text\":\"Ship it by Friday\"}])"),
                  std::string::npos);
        // Looks for the word anywhere in the body, so this also relies on the prompt and the
        // schema not containing it.
        if (row.effortPointer.empty()) {
            EXPECT_EQ(sent.body.find("effort"), std::string::npos);
        } else {
            // at() throws when the path is absent, so a misplaced effort fails the test as surely
            // as a wrong value.
            EXPECT_EQ(body.at(nlohmann::json::json_pointer(row.effortPointer)),
                      row.configuration.provider == LLMProvider::openAI ? "max" : "high");
        }
    }
}

// The prompt text's byte count decides, multi-byte characters counting by
// their bytes.
TEST(LLMSummaryAPITest, InputBoundIsInclusiveAndCountsBytes) {
    const LLMSummaryAPI api(std::make_shared<DrivenClient>(LLMProviderConfiguration::openAIDefault()));
    // Measures the finished prompt, heading and JSON included, because that is what the bound
    // applies to, not the text alone.
    const auto promptBytes = [](const std::string& text) {
        return static_cast<std::int64_t>(SummaryPrompt::text({item("e0", text)}).size());
    };
    const std::int64_t base = promptBytes("");
    ASSERT_EQ(promptBytes("é"), base + 2);
    // Builds a text that brings the prompt to exactly `bytes`. The room left over the empty prompt
    // is filled with two-byte letters, and an odd byte with one "a": a room of 5 gives "ééa", 2 +
    // 2 + 1 bytes. Counted in characters the text would be about half as long, so a bound on
    // characters would let the second prompt through.
    const auto textOf = [&](std::int64_t bytes) {
        const std::int64_t room = bytes - base;
        std::string text;
        for (std::int64_t i = 0; i < room / 2; ++i) {
            text += "é";
        }
        if (room % 2) {
            text += "a";
        }
        return text;
    };
    const std::string exact = textOf(180000);
    ASSERT_EQ(promptBytes(exact), 180000);
    // 180,000 bytes are still accepted; one more is refused.
    EXPECT_NO_THROW(api.request({item("e0", exact)}));
    const std::string over = textOf(180001);
    ASSERT_EQ(promptBytes(over), 180001);
    try {
        api.request({item("e0", over)});
        ADD_FAILURE() << "accepted";
    } catch (const CatalogError& error) {
        EXPECT_STREQ(error.what(), "OpenAI summary input exceeds its bounded request size.");
    }
    try {
        // No evidence at all is refused with the same text as too much, though the prompt would be
        // tiny. The provider's name for the local server opens the sentence with a capital.
        LLMSummaryAPI(std::make_shared<DrivenClient>(local)).request({});
        ADD_FAILURE() << "accepted";
    } catch (const CatalogError& error) {
        EXPECT_STREQ(error.what(), "The local model server summary input exceeds its bounded request size.");
    }
}

TEST(LLMSummaryAPITest, FingerprintForms) {
    struct Case {
        const char* name;
        LLMProviderConfiguration configuration;
        const char* digest;
    };
    // The digests are literals, so a change to how the fingerprint is formed for one of these
    // configurations shows up here, even if it is consistent across providers.
    const Case cases[] = {
        {"legacy default", LLMProviderConfiguration::openAIDefault(),
         "392edc7c5c712548ba13c6966e2e6109cf882efb98b7c64f796455b45a3d7b72"},
        {"other OpenAI model", LLMProviderConfiguration::make(LLMProvider::openAI, "gpt-other"),
         "94c564d9bbbd89b735989f9ecf161088bf3c8f39f129d9f763574a5b835d92df"},
        {"Anthropic", LLMProviderConfiguration::anthropicDefault(),
         "9510f2fffb245bddccd3dfab95c213ea1d4d4956b3a531a160954ec6fbbe779b"},
        {"local server with its address", local, "038957d15c0f1e733c53cd35cf52ebd57d8070d26f3744f05607641e2f210721"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LLMSummaryAPI::modelFingerprint(row.configuration), row.digest);
    }
}

TEST(LLMSummaryAPITest, FailureTextsPerProvider) {
    // error, provider, expected text ("" = the error's own description)
    struct Case {
        LLMError error;
        std::string text;
    };
    // The first five kinds get a text written for summaries, with the provider's name put in. The
    // others already say what the user needs, so their own description must come through
    // unchanged.
    const Case cases[] = {
        {LLMError::requestTooLarge(LLMProvider::openAI), "OpenAI summary request is too large."},
        {LLMError::refused(LLMProvider::openAICompatible),
         "The local model server declined to summarize this transcript. Existing notes remain available."},
        {LLMError::maxOutputTokens(LLMProvider::anthropic),
         "Anthropic reached the summary token limit. No partial notes were published. Retry manually in "
         "Processing settings."},
        {LLMError::incomplete(LLMProvider::openAI),
         "OpenAI did not complete the summary. Retry manually in Processing settings."},
        {LLMError::invalidResponse(LLMProvider::openAICompatible),
         "The local model server returned an invalid summary response."},
        {LLMError::missingAPIKey(LLMProvider::openAI), ""},
        {LLMError::unauthorized(LLMProvider::anthropic), ""},
        {LLMError::modelUnavailable(LLMProvider::openAI, "m"), ""},
        {LLMError::rateLimited(LLMProvider::openAI), ""},
        {LLMError::http(LLMProvider::anthropic, 502), ""},
        {LLMError::connection(LLMProvider::openAICompatible), ""},
        {LLMError::invalidConfiguration("Choose a model for OpenAI."), ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(toString(row.error.kind()));
        // Taking the expected text from the error itself keeps this row valid when a description
        // is reworded.
        EXPECT_EQ(LLMSummaryAPI::failureMessage(row.error), row.text.empty() ? row.error.description() : row.text);
    }
}

// What the worker does while a request runs (pause, resume, cancel, in
// order) and how the request ends; the outcome of `summarize`.
TEST(LLMSummaryAPITest, PauseHoldsFailuresAndCancelStopsTheRequest) {
    // How the test ends the client's call. With `none` it gives no answer, so only a cancellation
    // can end the call.
    enum class End { succeed,
                     failLLM,
                     failTransport,
                     failUnusable,
                     none };
    struct Case {
        const char* name;
        bool pauseBefore;
        bool cancelBefore;
        bool pauseDuring;
        End end;
        bool cancelAfterEnd;
        std::string outcome;
        std::size_t requests;
    };
    const std::string interrupted = "interrupted: Processing stopped; work remains queued";
    // Together the rows fix the order of precedence: a pause holds a request that has not started
    // and a failure that has arrived, but not a success, and a cancellation ends either hold.
    const Case cases[] = {
        {"cancel while paused before the request", true, true, false, End::none, false, interrupted, 0},
        {"success while paused is not held", false, false, true, End::succeed, false, "completion", 1},
        {"failure held while paused, then resumed", false, false, true, End::failLLM, false,
         "catalog: The local model server returned an invalid summary response.", 1},
        {"cancel during a held failure", false, false, true, End::failLLM, true, interrupted, 1},
        {"cancel during the request", false, false, false, End::none, true, interrupted, 1},
        {"transport failure", false, false, false, End::failTransport, false,
         "catalog: The AI provider connection failed. Check your connection and retry manually.", 1},
        {"unusable answer passes", false, false, false, End::failUnusable, false,
         "unusable: " + LLMError::refused(LLMProvider::openAICompatible).description(), 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Fresh for each row, because an answered client stays answered and a cancelled control
        // would affect the next case.
        auto client = std::make_shared<DrivenClient>(local);
        auto control = ProcessingControl::make();
        const LLMSummaryAPI api(client);
        // Set before the worker thread starts, so the request cannot slip out ahead of the pause.
        if (row.pauseBefore) {
            control->setPaused(true);
        }
        // `summarize` blocks, so it runs on its own thread while this one plays the user.
        // Exceptions become text there, and the future carries only a string.
        auto outcome = std::async(std::launch::async, [&] {
            try {
                api.summarize({item("e0", "hello")}, *control);
                return std::string("completion");
            } catch (...) {
                return describe(std::current_exception());
            }
        });
        if (row.cancelBefore) {
            // The worker is held by the pause and must leave without sending anything. Waiting for
            // a start here would never return.
            control->cancel();
        } else {
            client->waitUntilStarted();
            // Only after the start: a pause set earlier would hold back the request itself, as in
            // the first row, and the wait above would hang.
            if (row.pauseDuring) {
                control->setPaused(true);
            }
            switch (row.end) {
            case End::succeed:
                client->succeed();
                break;
            case End::failLLM:
                client->fail(std::make_exception_ptr(LLMError::invalidResponse(LLMProvider::openAICompatible)));
                break;
            case End::failTransport:
                // An exception that is no LLMError stands for an unexpected transport failure. Its
                // own text, "connection reset", must not reach the user; a general sentence
                // replaces it.
                client->fail(std::make_exception_ptr(std::runtime_error("connection reset")));
                break;
            case End::failUnusable:
                // Expected to come out with its type kept, unlike a plain LLMError, which becomes
                // a CatalogError.
                client->fail(std::make_exception_ptr(
                    LLMUnusableResponse(LLMError::refused(LLMProvider::openAICompatible), "m", std::nullopt,
                                        std::nullopt)));
                break;
            case End::none:
                break;
            }
            // In the held-failure row the pause is still on at this point, so the cancellation
            // alone has to release the worker. It may arrive before or after the worker sees the
            // failure; the outcome is the same.
            if (row.cancelAfterEnd) {
                control->cancel();
            } else if (row.pauseDuring && row.end != End::succeed) {
                // Lets the held failure out. A success is deliberately left paused: if it were
                // held too, the get() below would not return.
                control->setPaused(false);
            }
        }
        // get() waits for the worker to finish, so the request count read after it is final.
        EXPECT_EQ(outcome.get(), row.outcome);
        EXPECT_EQ(client->requests().size(), row.requests);
    }
}

} // namespace
} // namespace mirvak
