/*
 * Checks the curl transport's whole-body call, data(), and its line stream, lines(), against a
 * scripted in-process server, and also the mapping of transport failures to client errors. The
 * tests cover size limits, redirects, line splitting, lost connections, cancellation and time
 * limits. Where the order of events matters, gates hold the server's handler until the client has
 * reached a known point, and an atomic flag carries what the handler saw back to the test. The
 * test reads such a flag only after waiting for serverDone, which the handler opens after setting
 * it.
 */
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMTransportError.h"

#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Signed 64-bit, hence the casts below where it is compared with a body's size().
constexpr std::int64_t limit = 4'000'000;
constexpr std::size_t piece = 64 * 1024;

HttpRequest post(const Url& url, std::string body = "{}") {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    return request;
}

// Writes `total` bytes of "x" in pieces; false when a write failed.
bool writeBytes(httplib::DataSink& sink, std::size_t total) {
    const std::string chunk(piece, 'x');
    // With a total of 4,000,000 this makes 61 full writes of 65,536 bytes and a last one of 2,304,
    // so the sum is exact.
    for (std::size_t sent = 0; sent < total;) {
        const std::size_t size = std::min(piece, total - sent);
        if (!sink.write(chunk.data(), size)) {
            return false;
        }
        sent += size;
    }
    return true;
}

// Writes small pieces until a write fails because the client hung up, or
// until 64 MiB went out (then the client is still there). True when the
// client hung up.
bool writeUntilHangUp(httplib::DataSink& sink) {
    // Each line is 1,014 bytes, so a client that stays connected is sent 66,183 of them before the
    // loop gives up. One write proves little, because writes can still succeed for a while after
    // the client has hung up.
    const std::string line = ": keep-alive " + std::string(1000, '.') + "\n";
    for (std::size_t sent = 0; sent < 64u * 1024 * 1024; sent += line.size()) {
        if (!sink.write(line.data(), line.size())) {
            return true;
        }
    }
    return false;
}

// An exception of another type leaves this function and fails the test through gtest. When nothing
// is thrown, the recorded failure is what counts, since the returned kind may equal the one the
// caller expects.
TransportError::Kind transportErrorKind(const std::function<void()>& call) {
    try {
        call();
    } catch (const TransportError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no transport error";
    return TransportError::Kind::failed;
}

// An error from next() is not caught here, so a broken stream can't pass for a short one.
std::vector<std::string> drain(Receiver<std::string>& lines) {
    std::vector<std::string> result;
    while (auto line = lines.next()) {
        result.push_back(*line);
    }
    return result;
}

// gtest builds a new fixture object for each test, so no two tests share a transport.
class CurlLLMTransportTest : public ::testing::Test {
protected:
    std::shared_ptr<CurlLLMTransport> transport = std::make_shared<CurlLLMTransport>();
};

TEST_F(CurlLLMTransportTest, SendsTheRequestAndReturnsTheWholeBody) {
    test::FakeServer server(test::jsonAnswer(R"({"ok":true})", 201));
    HttpRequest request = post(server.url("/v1/thing"), R"({"q":1})");
    request.headers.emplace_back("Authorization", "Bearer secret");
    // The empty third argument is a stop token without a source, so no stop can ever be requested
    // through it.
    const auto answer = transport->data(request, limit, {});
    EXPECT_EQ(answer.response.status, 201);
    EXPECT_EQ(answer.body, R"({"ok":true})");
    EXPECT_EQ(answer.response.header("content-type"), "application/json");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/thing");
    EXPECT_EQ(requests[0].body, R"({"q":1})");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer secret");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Cookie"), "");
}

// The limit is inclusive, and it is tried on two routes: with a declared length, and with chunked
// encoding, where the size is known only by counting the bytes as they arrive.
TEST_F(CurlLLMTransportTest, BodyOfExactlyTheLimitIsAccepted) {
    test::FakeServer declared(test::jsonAnswer(std::string(limit, 'a')));
    EXPECT_EQ(transport->data(post(declared.url()), limit, {}).body.size(), static_cast<std::size_t>(limit));

    test::FakeServer chunked([](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
            writeBytes(sink, limit);
            // done() sends the closing chunk, which tells the client that the body is complete and
            // not cut off.
            sink.done();
            return true;
        });
    });
    EXPECT_EQ(transport->data(post(chunked.url()), limit, {}).body.size(), static_cast<std::size_t>(limit));
}

// A declared length over the limit is refused before any of the body is
// read: the server sends the body only once the client has given up.
TEST_F(CurlLLMTransportTest, DeclaredLengthOverTheLimitIsRefusedBeforeReading) {
    // The gates and the flag are declared before the server because its handler holds references
    // to them; they are destroyed after it.
    test::Gate clientGaveUp;
    test::Gate serverDone;
    std::atomic<bool> gaveUpBeforeBody = false;
    {
        test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
            // Announces 4,000,001 bytes, one more than allowed.
            response.set_content_provider(limit + 1, "application/json",
                                          [&](std::size_t, std::size_t, httplib::DataSink&) {
                                              // The handler waits here without having written any
                                              // of the body, so the client has only the headers to
                                              // go by when it fails.
                                              gaveUpBeforeBody = clientGaveUp.wait();
                                              serverDone.open();
                                              // Returning false aborts the response, so the
                                              // announced bytes are never sent.
                                              return false;
                                          });
        });
        EXPECT_EQ(transportErrorKind([&] { transport->data(post(server.url()), limit, {}); }),
                  TransportError::Kind::bodyTooLong);
        // Opened only after the call has ended. Opened any earlier, the flag would come out true
        // even for a client that was still waiting for the body.
        clientGaveUp.open();
        ASSERT_TRUE(serverDone.wait());
    }
    EXPECT_TRUE(gaveUpBeforeBody);
}

// Without a declared length the transfer stops as soon as limit + 1 bytes
// arrived: the client hangs up while the server is still sending (it would
// send 5 MB), instead of buffering the whole body first.
TEST_F(CurlLLMTransportTest, UndeclaredBodyOverTheLimitIsCutOffWhileArriving) {
    test::Gate clientGaveUp;
    test::Gate serverDone;
    std::atomic<bool> hungUpMidBody = false;
    {
        test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
                // Tries to send 4,000,000 + 65,536 = 4,065,536 bytes. A write that fails among
                // them already proves the point, so that branch doesn't need to wait for the gate.
                if (!writeBytes(sink, limit + piece)) {
                    // A quick client hangs up before the server is past the
                    // limit by a whole piece.
                    hungUpMidBody = true;
                } else if (clientGaveUp.wait()) {
                    // Otherwise it must have given up by now; it is gone
                    // once a write fails (under load the kernel may still
                    // take a few pieces before the hang-up reaches it).
                    hungUpMidBody = writeUntilHangUp(sink);
                }
                serverDone.open();
                return false;
            });
        });
        EXPECT_EQ(transportErrorKind([&] { transport->data(post(server.url()), limit, {}); }),
                  TransportError::Kind::bodyTooLong);
        clientGaveUp.open();
        ASSERT_TRUE(serverDone.wait());
    }
    EXPECT_TRUE(hungUpMidBody) << "the client read on past the limit";
}

TEST_F(CurlLLMTransportTest, RedirectIsTheFinalResponse) {
    // The redirect target answers with its own body and the default status, so a followed redirect
    // would show in the status as well as in the number of requests.
    test::FakeServer server([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/start") {
            response.status = 307;
            response.set_header("Location", "/elsewhere");
            response.set_content("{}", "application/json");
        } else {
            response.set_content("{\"followed\":true}", "application/json");
        }
    });
    const auto answer = transport->data(post(server.url("/start")), limit, {});
    EXPECT_EQ(answer.response.status, 307);
    ASSERT_EQ(server.requests().size(), 1u);

    auto streamed = transport->lines(post(server.url("/start")), {});
    EXPECT_EQ(streamed.response.status, 307);
    drain(streamed.lines);
    // One request per call. Had lines() followed the redirect, the count would be 3.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(CurlLLMTransportTest, NoServerIsAFailedTransfer) {
    // The server lives only inside the lambda, so nothing is listening at the URL by the time it
    // is used.
    Url closed = [] {
        test::FakeServer server(test::jsonAnswer("{}"));
        return server.url();
    }();
    EXPECT_EQ(transportErrorKind([&] { transport->data(post(closed), limit, {}); }), TransportError::Kind::failed);
    // Here lines() itself throws, because no response ever started. A connection lost later is
    // reported by next() instead, as ServerClosingMidStreamFailsTheLines shows.
    EXPECT_EQ(transportErrorKind([&] { transport->lines(post(closed), {}); }), TransportError::Kind::failed);
}

TEST_F(CurlLLMTransportTest, LinesAreSplitAtEveryTerminatorAcrossPieces) {
    // The cuts fall inside terminators: one \r\n is split after the \r, and U+2028 (E2 80 A8 in
    // UTF-8) after its second byte. The literal is broken after \xA8 because the f of "fifth" is a
    // hex digit and would be read as part of the escape.
    const std::vector<std::string> pieces = {"first\r", "\nsecond\r\n\r\nthird\rfou", "rth\xE2\x80",
                                             "\xA8"
                                             "fifth\n\n",
                                             "last without break"};
    test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            for (const auto& text : pieces) {
                sink.write(text.data(), text.size());
            }
            sink.done();
            return true;
        });
    });
    auto answer = transport->lines(post(server.url()), {});
    EXPECT_EQ(answer.response.status, 200);
    // Blank lines, such as the one between second and third, are not delivered, and the \r\n split
    // over two pieces adds no line either. Text left over when the body ends counts as a line even
    // without a terminator.
    EXPECT_EQ(drain(answer.lines),
              (std::vector<std::string>{"first", "second", "third", "fourth", "fifth", "last without break"}));
}

// A peer that never ends a line cannot make the reader hold more than the
// stream's whole budget: the line fails as too long, and the client hangs
// up while the server is still sending.
TEST_F(CurlLLMTransportTest, UnterminatedLineOverTheStreamBudgetFails) {
    test::Gate clientGaveUp;
    test::Gate serverDone;
    std::atomic<bool> hungUpMidLine = false;
    test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            const std::string start = "data: ";
            // None of these bytes is a line break, so they form one growing line. It passes
            // maxPendingLineBytes by 64 KiB plus the 6 bytes of "data: ".
            if (!sink.write(start.data(), start.size()) ||
                !writeBytes(sink, CurlLLMTransport::maxPendingLineBytes + piece)) {
                hungUpMidLine = true;
            } else if (clientGaveUp.wait()) {
                hungUpMidLine = writeUntilHangUp(sink);
            }
            serverDone.open();
            return false;
        });
    });
    // The call returns once the response has started; the overlong line is reported only when it
    // is read.
    auto answer = transport->lines(post(server.url()), {});
    EXPECT_EQ(transportErrorKind([&] { answer.lines.next(); }), TransportError::Kind::bodyTooLong);
    // The stream object is still alive here, so the hang-up that the server sees comes from the
    // failed line and not from the stream's destruction.
    clientGaveUp.open();
    ASSERT_TRUE(serverDone.wait());
    EXPECT_TRUE(hungUpMidLine);
}

TEST_F(CurlLLMTransportTest, ServerClosingMidStreamFailsTheLines) {
    test::FakeServer server([](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
            const std::string text = "data: one\n\n";
            sink.write(text.data(), text.size());
            return false; // hang up without ending the chunked body
        });
    });
    auto answer = transport->lines(post(server.url()), {});
    // The line that arrived whole is delivered first, and the failure comes with the next read. A
    // body that ended properly would give an empty result there instead of an error.
    EXPECT_EQ(answer.lines.next(), "data: one");
    EXPECT_EQ(transportErrorKind([&] { answer.lines.next(); }), TransportError::Kind::failed);
}

TEST_F(CurlLLMTransportTest, DroppingTheLinesHangsUp) {
    test::Gate dropped;
    test::Gate serverDone;
    std::atomic<bool> hungUp = false;
    test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            const std::string text = "data: first\n\n";
            sink.write(text.data(), text.size());
            if (dropped.wait()) {
                hungUp = writeUntilHangUp(sink);
            }
            serverDone.open();
            return false;
        });
    });
    {
        // Leaving this block destroys the stream while its body is unfinished, and that alone has
        // to close the connection. The gate opens afterwards, so the server's writes go to a
        // client that has already let go.
        auto answer = transport->lines(post(server.url()), {});
        EXPECT_EQ(answer.lines.next(), "data: first");
    }
    dropped.open();
    ASSERT_TRUE(serverDone.wait());
    EXPECT_TRUE(hungUp);
}

TEST_F(CurlLLMTransportTest, StopTokenCancelsAWholeBodyTransfer) {
    test::Gate requestArrived;
    test::Gate cancelled;
    test::Gate serverDone;
    std::atomic<bool> hungUp = false;
    test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
            requestArrived.open();
            if (cancelled.wait()) {
                hungUp = writeUntilHangUp(sink);
            }
            serverDone.open();
            return false;
        });
    });
    std::stop_source stop;
    // data() blocks, so it runs on its own thread; launch::async rules out a deferred call that
    // would start only at get(). The limit of 2^40 bytes (1 TiB) is far above the 64 MiB or so
    // that the server can send, so the size check can't end the transfer first.
    auto call = std::async(std::launch::async,
                           [&] { return transport->data(post(server.url()), 1LL << 40, stop.get_token()); });
    // Without this wait the stop could come before the request was sent, and the handler might
    // never run.
    ASSERT_TRUE(requestArrived.wait());
    stop.request_stop();
    // get() rethrows what data() threw, so the client has finished cancelling before the gate lets
    // the server write.
    EXPECT_THROW(call.get(), CancellationError);
    cancelled.open();
    ASSERT_TRUE(serverDone.wait());
    EXPECT_TRUE(hungUp);
}

TEST_F(CurlLLMTransportTest, ATransferLimitOfTheRequestEndsAHeldTransfer) {
    // The server holds its answer; the wait for data (60 s) would let the
    // transfer go on, the request's limit of one second ends it.
    test::Gate done;
    test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        done.wait();
        response.set_content("{}", "application/json");
    });
    HttpRequest request = post(server.url());
    request.transferLimit = std::chrono::seconds(1);
    request.freshConnection = true;
    EXPECT_EQ(transportErrorKind([&] { transport->data(request, limit, {}); }), TransportError::Kind::failed);
    // Releases the handler, which has been held since the request arrived.
    done.open();
}

TEST_F(CurlLLMTransportTest, MapsTransportErrorsForTheClients) {
    // Reduces both outcomes to a string, so that a cancellation can be compared in the same way as
    // the description of an LLMError.
    const auto mapped = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(mapTransportError(error, LLMProvider::openAI));
        } catch (const LLMError& llmError) {
            return llmError.description();
        } catch (const CancellationError&) {
            return std::string("cancelled");
        }
    };
    EXPECT_EQ(mapped(std::make_exception_ptr(TransportError(TransportError::Kind::bodyTooLong, ""))),
              LLMError::invalidResponse(LLMProvider::openAI).description());
    EXPECT_EQ(mapped(std::make_exception_ptr(TransportError(TransportError::Kind::badServerResponse, ""))),
              LLMError::connection(LLMProvider::openAI).description());
    EXPECT_EQ(mapped(std::make_exception_ptr(std::runtime_error("x"))),
              LLMError::connection(LLMProvider::openAI).description());
    // Cancellations and errors that are already an LLMError pass through unmapped. The refusal
    // below keeps anthropic although the mapping was asked for openAI.
    EXPECT_EQ(mapped(std::make_exception_ptr(CancellationError())), "cancelled");
    EXPECT_EQ(mapped(std::make_exception_ptr(LLMError::refused(LLMProvider::anthropic))),
              LLMError::refused(LLMProvider::anthropic).description());
}

} // namespace
} // namespace mirvak
