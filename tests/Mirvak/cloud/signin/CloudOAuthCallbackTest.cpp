// The sign-in receiver on a real listener, driven by raw sockets on
// 127.0.0.1 as a browser would reach it; the browser opener is the test's.
#include "Mirvak/cloud/CloudOAuthCallback.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/ConnectionBurst.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <stop_token>
#include <thread>

namespace mirvak {
namespace {

using test::processEventsUntil;

// Drives the sign-in receiver through a real loopback port, and its head size rule through judge
// directly. The fixture's start begins a sign-in, and the opener it installs records the
// authorization address, from which start takes the redirect and its port. Browser then connects
// to that port as a client. Receiver and client share one thread, so a wait that did not run the
// Qt event loop would block both sides. The result lands in outcome, which has to be cleared
// together with opened before start is called again.
const std::string okPage = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 61\r\n"
                           "Connection: close\r\n\r\nYou can return to Mirvak. No recording has been uploaded yet.";
// Both pages are compared byte for byte, so a change of wording needs a new Content-Length too:
// "Invalid sign-in callback." is 25 bytes.
const std::string badPage = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Length: 25\r\nConnection: close\r\n\r\nInvalid sign-in callback.";

// A client socket to the receiver, which lives on this thread: every wait
// serves the event loop.
class Browser {
public:
    explicit Browser(int port) {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connects while the socket is still blocking. The kernel completes the handshake for a
        // listening port before the receiver accepts, so this does not stall the shared thread.
        // With no listener it is refused at once, which is how the tests see that the port is
        // closed.
        connected_ = ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(descriptor_, F_SETFL, O_NONBLOCK);
    }
    // Closes as soon as the object leaves its scope, which the scanning test uses to open and drop
    // a connection in one step.
    ~Browser() { ::close(descriptor_); }
    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // would end the whole test process.
            const ssize_t n = ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN) {
                // Not reported as a failure, because the receiver may drop a connection while it
                // is still being written to. The test judges that by answer.
                return;
            } else {
                // The socket's buffer is full, and it empties only when the receiver on this same
                // thread gets to read.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
    }
    // Closes the sending direction only, so the receiver sees the end of input while a reply could
    // still be read.
    void finishSending() { ::shutdown(descriptor_, SHUT_WR); }
    // Everything the receiver sent until it closed the connection.
    std::string answer() {
        std::string received;
        bool closed = false;
        EXPECT_TRUE(processEventsUntil([&] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::recv(descriptor_, buffer, sizeof buffer, 0);
                if (n > 0) {
                    received.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                // Zero is an orderly close, and an error such as a reset counts as closed as well.
                // EAGAIN means nothing has arrived yet, so the predicate returns false and the
                // event loop runs on.
                closed = n == 0 || errno != EAGAIN;
                return closed;
            }
        }));
        return received;
    }

private:
    int descriptor_ = -1;
    bool connected_ = false;
};

class CloudOAuthCallbackTest : public ::testing::Test {
protected:
    // The default timeouts, three minutes for the sign-in and one for a request, are long enough
    // to stay out of the ordinary tests; the derived fixtures each shorten one of them. The
    // receiver drops heads from 8192 bytes on and has 8 places for connections.
    explicit CloudOAuthCallbackTest(std::chrono::milliseconds timeout = std::chrono::seconds(180),
                                    std::chrono::milliseconds requestTimeout = std::chrono::seconds(60))
        : receiver(LoopbackRedirectReceiver::Options{timeout, 8192, 8,
                                                     [this](const QUrl& url) {
                                                         // Recorded even when the opener reports failure, so
                                                         // start still learns the port in that case.
                                                         opened.push_back(url);
                                                         return opensBrowser;
                                                     },
                                                     requestTimeout}) {}

    void start(std::stop_token stop = {}) {
        GoogleDesktopConfiguration configuration{"1.apps.googleusercontent.com", std::nullopt};
        receiver.authorize(
            configuration, state, "verifier", [this](CloudOAuthCallback::Outcome result) { outcome = std::move(result); },
            stop);
        // An outcome ends the wait too, so a sign-in that is over before any address was opened
        // does not hang here. In that case redirect and port keep their earlier values.
        ASSERT_TRUE(processEventsUntil([&] { return !opened.empty() || outcome; }));
        if (!opened.empty()) {
            // The redirect is percent-encoded inside the authorization address and has to be
            // decoded before its port can be read.
            redirect = QUrlQuery(opened.back()).queryItemValue("redirect_uri", QUrl::FullyDecoded).toStdString();
            port = QUrl(QString::fromStdString(redirect)).port();
        }
    }
    // One connection for each request. The answer is complete only once the receiver closes, as
    // "Connection: close" announces.
    std::string request(const std::string& head) {
        Browser browser(port);
        browser.send(head);
        return browser.answer();
    }
    std::string get(const std::string& target) { return request("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"); }
    // Waits for the end of the sign-in and turns its error into text by rethrowing it. A success
    // or a missing outcome gives "(no failure)", so a comparison fails with a readable message.
    std::string failure() {
        EXPECT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
        if (!outcome || !outcome->error) {
            return "(no failure)";
        }
        try {
            std::rethrow_exception(outcome->error);
        } catch (const CloudUploadError& error) {
            return error.description();
        } catch (const CancellationError&) {
            return "cancelled";
        }
        return "(other)";
    }

    // Letters, digits, "-" and "_" need no escaping, so the tests can paste it into a request
    // target as it is.
    const std::string state = "state-AbC_123";
    bool opensBrowser = true;
    std::vector<QUrl> opened;
    // Empty for as long as the sign-in is still going on.
    std::optional<CloudOAuthCallback::Outcome> outcome;
    std::string redirect;
    int port = 0;
    // Declared last, so it is built after the members its callbacks write to and destroyed before
    // them.
    CloudOAuthCallback receiver;
};

TEST_F(CloudOAuthCallbackTest, AnIconRequestGets400AndTheRedirectThatFollowsSucceeds) {
    start();
    EXPECT_TRUE(std::regex_match(redirect, std::regex(R"(http://127\.0\.0\.1:\d+/oauth/callback)"))) << redirect;
    EXPECT_EQ(opened.back().host().toStdString(), "accounts.google.com");
    EXPECT_EQ(get("/favicon.ico"), badPage);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(get("/oauth/callback?state=" + state + "&code=4%2F0Abc&scope=x"), okPage);
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->authorization);
    // The escape %2F in the query arrives as a slash, and the additional scope parameter does no
    // harm.
    EXPECT_EQ(outcome->authorization->code, "4/0Abc");
    // The one placed in the authorization address, port and all.
    EXPECT_EQ(outcome->authorization->redirectURI, redirect);
    // The listener is gone.
    EXPECT_FALSE(Browser(port).connected());
}

// Requests that get 400 while the sign-in goes on.
TEST_F(CloudOAuthCallbackTest, EveryRequestButTheExactRedirectGets400) {
    start();
    const std::string good = "/oauth/callback?state=" + state + "&code=c";
    const std::pair<const char*, std::string> cases[] = {
        {"state twice", "GET /oauth/callback?state=" + state + "&state=" + state + "&code=c HTTP/1.1\r\n\r\n"},
        {"a wrong state", "GET /oauth/callback?state=other&code=c HTTP/1.1\r\n\r\n"},
        {"no state", "GET /oauth/callback?code=c HTTP/1.1\r\n\r\n"},
        {"a state without value", "GET /oauth/callback?state&code=c HTTP/1.1\r\n\r\n"},
        {"an empty code", "GET /oauth/callback?state=" + state + "&code= HTTP/1.1\r\n\r\n"},
        {"two codes", "GET " + good + "&code=d HTTP/1.1\r\n\r\n"},
        {"POST", "POST " + good + " HTTP/1.1\r\n\r\n"},
        {"lower-case get", "get " + good + " HTTP/1.1\r\n\r\n"},
        {"a trailing slash", "GET /oauth/callback/?state=" + state + "&code=c HTTP/1.1\r\n\r\n"},
        {"an absolute target", "GET http://127.0.0.1:" + std::to_string(port) + good + " HTTP/1.1\r\n\r\n"},
        {"no protocol", "GET " + good + "\r\n\r\n"},
        {"a broken escape", "GET /oauth/callback?state=" + state + "&code=%zz HTTP/1.1\r\n\r\n"},
    };
    // All rows run against one sign-in, so each also shows that the rejected requests before it
    // did not end the attempt.
    for (const auto& [name, head] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(request(head), badPage);
        EXPECT_FALSE(outcome);
    }
    // The target most rows were altered from still succeeds, so it was the alterations that were
    // refused.
    EXPECT_EQ(get(good), okPage);
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->authorization->code, "c");
}

TEST_F(CloudOAuthCallbackTest, AnErrorWithTheRightStateIsADeclineEvenWithACode) {
    start();
    // The browser gets the ordinary 200 page even for a decline; only the outcome tells the two
    // apart.
    EXPECT_EQ(get("/oauth/callback?error=access_denied&code=c&state=" + state), okPage);
    EXPECT_EQ(failure(), "Google sign-in was declined. Your recordings are unchanged.");
}

TEST_F(CloudOAuthCallbackTest, AHeadInPiecesIsAssembledAndAnEndlessOneIsDroppedUnanswered) {
    start();
    {
        Browser endless(port);
        // The request line is valid and complete, but the 8200 padding bytes alone exceed the
        // head's bound, so not even the 400 page is sent.
        endless.send("GET /oauth/callback?state=" + state + "&code=c HTTP/1.1\r\nX: " + std::string(8200, 'a'));
        EXPECT_EQ(endless.answer(), "");
    }
    {
        Browser cut(port);
        cut.send("GET /oauth/callback?state=" + state + "&code=c HTTP/1.1\r\n");
        // Without the blank line the head never ended, so a correct redirect line is not enough
        // once the input stops.
        cut.finishSending();
        EXPECT_EQ(cut.answer(), "");
    }
    EXPECT_FALSE(outcome);
    Browser pieces(port);
    pieces.send("GET /oauth/call");
    // Lets the receiver read this piece by itself; sent back to back, the pieces could arrive as
    // one.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    pieces.send("back?state=" + state + "&code=split HTTP/1.1\r\n");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    pieces.send("Host: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(pieces.answer(), okPage);
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->authorization->code, "split");
}

// The head's bound at its edge: what the receiver does with a redirect
// head (complete or not yet) of exactly this many bytes.
TEST(CloudOAuthCallbackRulesTest, AHeadOf8192BytesOrMoreIsDroppedAndOneByteLessIsRead) {
    using Kind = LoopbackRedirectReceiver::Reply::Kind;
    const std::string state = "s";
    // A redirect head of `size` bytes, padded in a header line.
    auto head = [&](std::size_t size, bool complete) {
        const std::string start = "GET /oauth/callback?state=s&code=c HTTP/1.1\r\nX-Pad: ";
        const std::string end = complete ? "\r\n\r\n" : "\r\n";
        // The padding fills whatever the fixed parts leave: a complete head of 8192 bytes has 52
        // before it and 4 after, so 8136 letters. A size below the fixed parts would wrap around,
        // as the subtraction is unsigned.
        return start + std::string(size - start.size() - end.size(), 'p') + end;
    };
    struct Case {
        std::size_t size;
        bool complete;
        Kind kind;
    };
    // At 8191 bytes completeness decides between answering and waiting; from 8192 on the head is
    // dropped either way.
    const Case cases[] = {
        {8191, true, Kind::answer},
        {8191, false, Kind::wait},
        {8192, true, Kind::drop},
        {8192, false, Kind::drop},
        {8193, true, Kind::drop},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.size) + (row.complete ? " complete" : " open"));
        const std::string bytes = head(row.size, row.complete);
        ASSERT_EQ(bytes.size(), row.size);
        // Called without a socket, so the exact byte count is judged at once, however TCP would
        // have split it.
        const CloudOAuthCallback::Judgement judgement = CloudOAuthCallback::judge(bytes, false, state);
        EXPECT_EQ(judgement.reply.kind, row.kind);
        // Waiting and dropping carry no ending, so neither finishes the sign-in.
        EXPECT_EQ(judgement.ending.has_value(), row.kind == Kind::answer);
        if (row.kind == Kind::answer) {
            EXPECT_EQ(judgement.reply.bytes, okPage);
            ASSERT_TRUE(judgement.ending->authorization);
            EXPECT_EQ(judgement.ending->authorization->code, "c");
        }
    }
}

TEST_F(CloudOAuthCallbackTest, AnotherConnectionOpenAtSuccessIsClosedWithoutAnAnswer) {
    start();
    Browser waiting(port);
    // Left without the end of its request line, so this connection is still waiting when the other
    // one succeeds.
    waiting.send("GET /oauth/callback?state=" + state);
    EXPECT_EQ(get("/oauth/callback?state=" + state + "&code=c"), okPage);
    EXPECT_EQ(waiting.answer(), "");
}

TEST_F(CloudOAuthCallbackTest, CancellingTheTaskEndsTheWaitAndClosesTheListener) {
    std::stop_source stop;
    start(stop.get_token());
    Browser open(port);
    open.send("GET /oauth");
    // A stop callback runs on the thread that requests the stop, here not the receiver's own.
    // After the join the request has been made, and failure then runs the event loop until the
    // outcome arrives.
    std::thread([&] { stop.request_stop(); }).join();
    EXPECT_EQ(failure(), "cancelled");
    EXPECT_EQ(open.answer(), "");
    EXPECT_FALSE(Browser(port).connected());

    // The receiver serves the next sign-in; the coordinator's cancel ends
    // it alike.
    outcome.reset();
    // With the old address or outcome still in place, start's wait would be over before the new
    // sign-in had opened anything.
    opened.clear();
    start();
    // Ends the attempt by a direct call instead of the stop token, with the same outcome.
    receiver.finish(std::make_exception_ptr(CancellationError()));
    EXPECT_EQ(failure(), "cancelled");
}

TEST_F(CloudOAuthCallbackTest, ABrowserThatCannotOpenEndsTheSignIn) {
    // Has to be set before start, because the opener reads it when it is called.
    opensBrowser = false;
    start();
    EXPECT_EQ(failure(), "The sign-in browser could not open.");
    EXPECT_FALSE(Browser(port).connected());
}

// Any local process can send a burst of connections that it opens and
// closes at once, with or without a request. Each frees its place as soon as
// it is gone, also one that was closed while it waited for a place: the
// browser's redirect that follows is answered long before the request
// timeout (a minute here) would have freed a single place.
TEST_F(CloudOAuthCallbackTest, ABurstOfConnectionsClosedAtOnceDoesNotKeepTheRedirectOut) {
    // connections | what each sends before it closes
    const std::pair<int, std::string> rows[] = {
        {50, ""},
        {300, ""},
        {300, "GET /favicon.ico HTTP/1.1\r\n\r\n"},
    };
    for (const auto& [count, bytes] : rows) {
        SCOPED_TRACE(std::to_string(count) + " sending \"" + bytes + "\"");
        outcome.reset();
        opened.clear();
        start();
        // A fatal assertion inside start leaves only start, so the test checks for itself that it
        // has a port.
        ASSERT_NE(port, 0);
        const auto began = std::chrono::steady_clock::now();
        {
            // The burst has its own scope, so it is gone before the redirect is sent.
            test::ConnectionBurst burst(static_cast<unsigned short>(port), count, bytes);
            ASSERT_TRUE(processEventsUntil([&] { return burst.done(); }));
            EXPECT_EQ(burst.connected(), count);
        }
        EXPECT_EQ(get("/oauth/callback?state=" + state + "&code=after"), okPage);
        ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->authorization);
        EXPECT_EQ(outcome->authorization->code, "after");
        // The request timeout is a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    }
}

class CloudOAuthCallbackRequestTimeoutTest : public CloudOAuthCallbackTest {
protected:
    // Only the request timeout is shortened, to 200 milliseconds; the sign-in keeps its three
    // minutes, so it cannot expire while the idle connections are being cleared.
    CloudOAuthCallbackRequestTimeoutTest()
        : CloudOAuthCallbackTest(std::chrono::seconds(180), std::chrono::milliseconds(200)) {}
};

// Any local process can reach the listener: four idle connections and four
// opened and closed at once (a port scan) take every place, and the
// browser's redirect that follows is still answered, once the idle ones
// have been closed for sending nothing.
TEST_F(CloudOAuthCallbackRequestTimeoutTest, IdleAndScanningConnectionsDoNotKeepTheRedirectOut) {
    start();
    // Held by pointer because a copied Browser would close the same descriptor twice.
    std::vector<std::unique_ptr<Browser>> idle;
    for (int index = 0; index < 4; ++index) {
        idle.push_back(std::make_unique<Browser>(port));
        ASSERT_TRUE(idle.back()->connected());
        // Closes at the end of each round while the idle one stays open, which gives four and four
        // for the 8 places.
        Browser scan(port);
        ASSERT_TRUE(scan.connected());
    }
    EXPECT_EQ(get("/oauth/callback?state=" + state + "&code=late"), okPage);
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->authorization);
    EXPECT_EQ(outcome->authorization->code, "late");
    for (const auto& connection : idle) {
        // Closed for their silence without a page, not even the 400 one.
        EXPECT_EQ(connection->answer(), "");
    }
}

class CloudOAuthCallbackTimeoutTest : public CloudOAuthCallbackTest {
protected:
    // One millisecond for the whole sign-in, so it runs out without any client having to connect.
    CloudOAuthCallbackTimeoutTest() : CloudOAuthCallbackTest(std::chrono::milliseconds(1)) {}
};

TEST_F(CloudOAuthCallbackTimeoutTest, WithoutARedirectTheSignInExpires) {
    start();
    EXPECT_EQ(failure(), "Sign-in expired. Try connecting again.");
    EXPECT_FALSE(Browser(port).connected());
}

} // namespace
} // namespace mirvak
