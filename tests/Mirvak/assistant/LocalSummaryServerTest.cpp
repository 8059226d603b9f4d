/*
 * Checks the client of the local model server against scripted HTTP replies on a Unix socket, with
 * a sleeping process standing in for the server's own. A test scripts the replies first, then
 * makes a client through the fixture and lets it wait for readiness, complete a prompt or send one
 * request. The outcome is compared as text, since failureOf turns an exception into a string, and
 * the scripted server's record shows what was sent. Cancelling and killing work because the client
 * holds the same control and process objects as the test.
 */
#include "Mirvak/assistant/LocalSummaryServer.h"

#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/assistant/UnixHttpServer.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::UnixHttpServer;

// Turns the outcome of a call into one comparable string. An exception of another type gets the
// prefix "other: ", so it can't pass for an expected Error text, and a call that returns normally
// gives "(no failure)", which doesn't match an expected message either.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "(no failure)";
}

// The defaults describe a completion that ended by itself with its text whole. A test overrides
// the stop type or the truncated flag to get a reply the client has to turn down.
std::string completionReply(const std::string& content, const std::string& stop = "eos", bool truncated = false) {
    return nlohmann::json{{"content", content}, {"stop_type", stop}, {"truncated", truncated}}.dump();
}

// The private folder of one run with its header file, a stand-in server
// process, and the Unix socket the scripted server listens on.
class LocalSummaryServerTest : public ::testing::Test {
protected:
    LocalSummaryServerTest() {
        // The readiness test looks for this exact line among the headers the server received, so
        // the two texts must stay alike.
        test::writeFile(folder.path() / "header", "Authorization: Bearer secret-key-1\n");
        ChildProcess::Options sleeper;
        sleeper.executable = "/bin/sleep";
        // The sleep outlasts the longest timeout used here (300 seconds), so the client sees a
        // living process unless a test kills it.
        sleeper.arguments = {"1000"};
        process = std::make_shared<ChildProcess>(sleeper);
    }

    void serve(UnixHttpServer::Handler handler) {
        // The new server is built before the assignment destroys the old one, and both use the
        // same socket path. A test that serves a second time must therefore reset `server` first,
        // or the bind fails on the existing socket file.
        server = std::make_unique<UnixHttpServer>(folder.path() / "server.sock", std::move(handler));
    }
    LocalSummaryServer client(double requestTimeout = 300) {
        // Each call makes a fresh client on the fixture's shared control and process, so a cancel
        // or kill from the test reaches a client that is already at work.
        return LocalSummaryServer(control, process, folder.path() / "server.sock", folder.path() / "header",
                                  folder.path(), requestTimeout);
    }
    // Replies in order, the last one repeated.
    void script(std::vector<UnixHttpServer::Response> replies) {
        // Held by shared pointer because the handler is stored in a std::function, which may copy
        // it; the copies must go on counting together.
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        serve([replies, next](const UnixHttpServer::Request&, const UnixHttpServer::ClientGone&) {
            // With two replies the indexes run 0, 1, 1, 1 and so on. The list must not be empty:
            // size() - 1 would wrap round and the index would point at nothing.
            const std::size_t index = std::min(next->fetch_add(1), replies.size() - 1);
            return replies[index];
        });
    }

    // Declared first and so destroyed last: the server still removes its socket file from this
    // folder when it goes.
    test::TemporaryFolder folder;
    std::shared_ptr<ProcessingControl> control = ProcessingControl::make();
    std::shared_ptr<ChildProcess> process;
    std::unique_ptr<UnixHttpServer> server;
};

TEST_F(LocalSummaryServerTest, AZeroTimeoutFailsWithoutARequest) {
    // The server would say it is ready at the first request, so the failure and the empty record
    // together show that the time is checked before anything is sent.
    script({{200, R"({"status":"ok"})"}});
    EXPECT_EQ(failureOf([&] { client().waitUntilReady(0); }),
              "Local summary server did not become ready within the startup timeout");
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(LocalSummaryServerTest, ReadinessIsPolledUntilTheServerSaysOk) {
    // Only the last reply counts as ready. A 200 status isn't enough when the body is empty, names
    // another status or is a JSON array instead of an object.
    script({{503, R"({"status":"loading"})"}, {200, ""}, {200, R"({"status":"loading"})"}, {200, "[]"}, {200, R"({"status":"ok"})"}});
    client().waitUntilReady(180);
    const auto requests = server->requests();
    // Five replies, five requests: no unready answer ends the polling early, and nothing more is
    // sent after the "ok".
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/health");
        EXPECT_NE(std::find(request.headers.begin(), request.headers.end(), "Authorization: Bearer secret-key-1"),
                  request.headers.end());
    }
}

TEST_F(LocalSummaryServerTest, AServerThatDiesInStartUpIsReportedAsSuch) {
    // The socket goes on answering "not ready", so the expected failure can only come from the
    // state of the process, long before the 180 seconds are over.
    script({{503, "{}"}});
    process->kill();
    // Waits for the process to end, so that the client can't still find it running when it first
    // looks.
    process->wait();
    EXPECT_EQ(failureOf([&] { client().waitUntilReady(180); }),
              "Local summary server exited before becoming ready; inspect server.log");
}

// The template and completion replies of one `complete` call, and what
// it gives.
TEST_F(LocalSummaryServerTest, CompletionRepliesAndStatuses) {
    const std::string invalid = "Local summary server returned an incomplete or invalid response";
    // One row is one `complete` call. The outcome column holds the returned text or the failure
    // text, whichever the call gives.
    struct Case {
        const char* name;
        UnixHttpServer::Response templateReply;
        UnixHttpServer::Response completion;
        std::string outcome;
    };
    const UnixHttpServer::Response rendered{200, R"({"prompt":"<|user|>Summarise<|end|>"})"};
    // The first row has a brace inside a string value, so taking the text up to the first closing
    // brace would cut the object short. Statuses 204 and 301 are turned down by the client itself,
    // while 500 comes back as a curl failure. The last body is one byte over 1 MiB (1048576 + 1).
    const Case cases[] = {
        {"object inside text", rendered, {200, completionReply("Sure: {\"title\":\"a}\"} done")}, "{\"title\":\"a}\"}"},
        {"word stop", rendered, {200, completionReply("{}", "word")}, "{}"},
        {"no content", rendered, {204, ""}, "Local summary server returned an unexpected HTTP status"},
        {"redirect not followed", rendered, {301, ""}, "Local summary server returned an unexpected HTTP status"},
        {"server error", rendered, {500, "boom"}, "curl exited 22: curl: (22) The requested URL returned error: 500"},
        {"limit", rendered, {200, completionReply("{}", "limit")}, invalid},
        {"truncated", rendered, {200, completionReply("{}", "eos", true)}, invalid},
        {"blank", rendered, {200, completionReply(" \n\t ")}, invalid},
        {"empty template", {200, R"({"prompt":""})"}, {200, completionReply("{}")}, "Local summary server returned an invalid prompt template"},
        {"too long", rendered, {200, std::string(1048577, ' ')}, "curl exited 63: curl: (63) Maximum file size exceeded"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Frees the socket path before the next row's server binds it. The next server also starts
        // with an empty record and its replies from the beginning.
        server.reset();
        // The order matters: the client asks for the template first and for the completion second.
        script({row.templateReply, row.completion});
        std::string outcome;
        const std::string failure = failureOf([&] { outcome = client().complete("Summarise", R"({"type":"object"})"); });
        // Picks the column's meaning: the returned text if nothing was thrown, otherwise the
        // failure.
        EXPECT_EQ(failure == "(no failure)" ? outcome : failure, row.outcome);
    }
    // The two bodies of the last call.
    server.reset();
    script({{200, R"({"prompt":"P"})"}, {200, completionReply("{}")}});
    client().complete("Summarise / now", R"({"type": "object"})");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/apply-template");
    // Compared as parsed JSON, so key order, spacing and the way the slash is escaped make no
    // difference.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json{{"messages", {{{"role", "user"}, {"content", "Summarise / now"}}}}}));
    EXPECT_EQ(requests[1].path, "/completion");
    // The prompt is the "P" that the template request returned, not the caller's text, and the
    // schema handed over as a string arrives as a JSON object. Equality of the whole object also
    // rules out extra fields.
    EXPECT_EQ(nlohmann::json::parse(requests[1].body),
              (nlohmann::json{{"prompt", "P"}, {"json_schema", {{"type", "object"}}}, {"temperature", 0}, {"seed", 1}, {"n_predict", 2048}, {"cache_prompt", false}, {"stream", false}}));
}

// A completion that waits for the server is stopped by a cancel: the call
// fails as interrupted and the server sees its client hang up.
TEST_F(LocalSummaryServerTest, CancelEndsTheTransferAndClosesTheConnection) {
    test::Gate arrived;
    std::promise<bool> closed;
    serve([&](const UnixHttpServer::Request& request, const UnixHttpServer::ClientGone& gone) {
        if (request.path == "/apply-template") {
            return UnixHttpServer::Response{200, R"({"prompt":"P"})"};
        }
        // Reached only by the completion request, as the template request has returned above. The
        // cancel therefore falls into the second transfer.
        arrived.open();
        // Each test of the connection waits a little.
        while (!gone()) {
        }
        // Runs only once the loop has seen the hang-up, so the future tested at the end becomes
        // ready only if the client closed its connection.
        closed.set_value(true);
        return UnixHttpServer::Response{200, completionReply("{}")};
    });
    // `complete` blocks until it ends, so it runs on a thread of its own while this one cancels
    // it.
    auto outcome = std::async(std::launch::async, [&] {
        return failureOf([&] { client().complete("Summarise", "{}"); });
    });
    ASSERT_TRUE(arrived.wait());
    control->cancel();
    EXPECT_EQ(outcome.get(), "Processing stopped; work remains queued");
    EXPECT_TRUE(closed.get_future().get());
}

// A completion that outlasts the call's budget fails as timed out.
TEST_F(LocalSummaryServerTest, ACompletionOutlastingTheBudgetTimesOut) {
    test::Gate completionArrived;
    serve([&](const UnixHttpServer::Request& request, const UnixHttpServer::ClientGone& gone) {
        if (request.path == "/apply-template") {
            return UnixHttpServer::Response{200, R"({"prompt":"P"})"};
        }
        completionArrived.open();
        // Each test of the connection waits a little.
        while (!gone()) {
        }
        return UnixHttpServer::Response{200, completionReply("{}")};
    });
    // The template is answered without delay, which leaves nearly the whole half second to the
    // completion that isn't answered.
    EXPECT_EQ(failureOf([&] { client(0.5).complete("Summarise", "{}"); }), "Local summary request timed out");
    // Shows that the time ran out in the completion and not already in the template request.
    EXPECT_TRUE(completionArrived.isOpen());
}

// The template and the completion request of one call draw on one budget:
// each alone fits it, together they do not. (The server's delays stand for
// a slow model; a budget per request would let the call succeed.)
TEST_F(LocalSummaryServerTest, TheTwoRequestsOfACallShareOneBudget) {
    serve([&](const UnixHttpServer::Request& request, const UnixHttpServer::ClientGone&) {
        if (request.path == "/apply-template") {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            return UnixHttpServer::Response{200, R"({"prompt":"P"})"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return UnixHttpServer::Response{200, completionReply("{}")};
    });
    // 250 ms and 400 ms each fit into 600 ms, but their sum of 650 ms doesn't. Changed delays must
    // keep both relations, or the test no longer tells a shared budget from separate ones.
    EXPECT_EQ(failureOf([&] { client(0.6).complete("Summarise", "{}"); }), "Local summary request timed out");
}

TEST_F(LocalSummaryServerTest, AServerThatDiesDuringARequestIsReported) {
    test::Gate arrived;
    serve([&](const UnixHttpServer::Request&, const UnixHttpServer::ClientGone& gone) {
        arrived.open();
        // Each test of the connection waits a little.
        while (!gone()) {
        }
        return UnixHttpServer::Response{200, "{}"};
    });
    auto outcome = std::async(std::launch::async, [&] {
        // Far more than the test takes, so running out of time can't be what ends the request.
        double remaining = 300;
        // Calls `request` directly, without the template step, so one held connection is enough.
        return failureOf([&] { client().request("/health", std::nullopt, remaining); });
    });
    ASSERT_TRUE(arrived.wait());
    // Only the process dies; the socket stays open and silent. The client has to notice the death
    // while it waits for the reply, since the connection itself gives no sign.
    process->kill();
    EXPECT_EQ(outcome.get(), "Local summary server exited during inference; inspect server.log");
}

} // namespace
} // namespace mirvak
