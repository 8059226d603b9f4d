// The calendar sign-in's loopback listener over real sockets on 127.0.0.1:
// each peer is a raw TCP connection of the test, so what the listener
// answers (or that it answers nothing) is seen byte for byte. The browser
// is a recorder of the address it was asked to open.
#include "Mirvak/calendar/CalendarOAuthBrowser.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "tests/support/ConnectionBurst.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

const CalendarPKCE pkce("verifier-0123456789-0123456789-0123456789-abc", "state-1");
const std::string valid = "GET /calendar-oauth?code=abc&state=state-1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// One raw connection to the listener.
class Peer {
public:
    explicit Peer(unsigned short port) {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll().toStdString(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected() {
        return processEventsUntil([this] {
                   return socket_.state() == QAbstractSocket::ConnectedState || socket_.state() == QAbstractSocket::UnconnectedState;
               }) &&
               socket_.state() == QAbstractSocket::ConnectedState;
    }
    void send(const std::string& bytes) {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_.flush();
    }
    // Serves the event loop until the listener has closed the connection;
    // answers what it sent.
    std::string closedWith() {
        EXPECT_TRUE(processEventsUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }));
        received_ += socket_.readAll().toStdString();
        return received_;
    }
    // Closes the connection from this side, as a port scan does.
    void hangUp() { socket_.close(); }
    QAbstractSocket::SocketError error() const { return socket_.error(); }
    bool open() const { return socket_.state() == QAbstractSocket::ConnectedState; }

private:
    QTcpSocket socket_;
    std::string received_;
};

class CalendarOAuthBrowserTest : public testing::Test {
protected:
    std::unique_ptr<CalendarOAuthBrowser> make(std::chrono::milliseconds timeout = std::chrono::seconds(180),
                                               std::chrono::milliseconds requestTimeout = std::chrono::seconds(60)) {
        LoopbackRedirectReceiver::Options options;
        options.timeout = timeout;
        options.requestTimeout = requestTimeout;
        options.opener = [this](const QUrl& url) {
            opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            return opens;
        };
        return std::make_unique<CalendarOAuthBrowser>(options);
    }
    // Starts a flow and waits until the browser was asked to open.
    unsigned short start(CalendarOAuthBrowser& browser, CalendarProvider provider = CalendarProvider::google) {
        browser.authorize(CalendarOAuthConfiguration{provider, "client", std::nullopt}, pkce,
                          [this](CalendarOAuthBrowser::Outcome result) {
                              ++completions;
                              outcome = std::move(result);
                          });
        EXPECT_TRUE(processEventsUntil([&] { return !opened.empty() || completions > 0; }));
        return browser.redirectURI() ? static_cast<unsigned short>(std::stoi(*browser.redirectURI()->port())) : 0;
    }
    bool endedCancelled() const {
        if (!outcome || !outcome->error) {
            return false;
        }
        try {
            std::rethrow_exception(outcome->error);
        } catch (const CalendarServiceError& error) {
            return error.kind() == CalendarServiceError::Kind::cancelled;
        } catch (...) {
            return false;
        }
    }
    // Forgets the last flow's end and what the browser was asked to open,
    // before a row starts a flow of its own.
    void forgetLastFlow() {
        completions = 0;
        outcome.reset();
        opened.clear();
    }
    // The browser's redirect on a connection of its own: the listener
    // answers it with the reply and closes it, and the flow ends with the
    // redirect (call inside ASSERT_NO_FATAL_FAILURE).
    void expectRedirectServed(unsigned short port) {
        Peer callback(port);
        ASSERT_TRUE(callback.connected());
        callback.send(valid);
        EXPECT_EQ(callback.closedWith(), CalendarOAuthBrowser::reply());
        ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
        EXPECT_TRUE(outcome->redirect.has_value());
    }
    // A connection to a port nobody listens on any more is refused.
    static bool refused(unsigned short port) {
        Peer peer(port);
        return !peer.connected() && peer.error() == QAbstractSocket::ConnectionRefusedError;
    }

    std::vector<std::string> opened;
    bool opens = true;
    int completions = 0;
    std::optional<CalendarOAuthBrowser::Outcome> outcome;
};

TEST_F(CalendarOAuthBrowserTest, TheRedirectNamesTheLoopbackAddressOrForMicrosoftItsHostName) {
    // provider | redirect host
    for (const auto& [provider, host] : std::vector<std::pair<CalendarProvider, std::string>>{
             {CalendarProvider::google, "127.0.0.1"}, {CalendarProvider::outlook, "localhost"}}) {
        SCOPED_TRACE(host);
        opened.clear();
        auto browser = make();
        const unsigned short port = start(*browser, provider);
        ASSERT_NE(port, 0);
        EXPECT_EQ(browser->redirectURI()->absoluteString(),
                  "http://" + host + ":" + std::to_string(port) + "/calendar-oauth");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_NE(opened[0].find("redirect_uri=http%3A%2F%2F" + host + "%3A" + std::to_string(port) +
                                 "%2Fcalendar-oauth"),
                  std::string::npos)
            << opened[0];
        EXPECT_NE(opened[0].find("state=state-1"), std::string::npos);
        // The Outlook flow still listens on the address only.
        Peer peer(port);
        ASSERT_TRUE(peer.connected());
        peer.send("GET /calendar-oauth?code=abc&state=state-1 HTTP/1.1\r\n\r\n");
        EXPECT_EQ(peer.closedWith(), CalendarOAuthBrowser::reply());
        ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
        ASSERT_TRUE(outcome->redirect.has_value());
        EXPECT_EQ(outcome->redirect->callback.absoluteString(),
                  "http://" + host + ":" + std::to_string(port) + "/calendar-oauth?code=abc&state=state-1");
        completions = 0;
    }
}

TEST_F(CalendarOAuthBrowserTest, EachRequestIsAnsweredDroppedOrEndsTheFlow) {
    enum class End { none,
                     redirect,
                     cancelled };
    // name | the pieces the peer sends, one after another | the listener closes the connection | answered |
    // how the flow ends
    struct Row {
        const char* name;
        std::vector<std::string> pieces;
        bool closes;
        bool answered;
        End end;
    };
    std::string oversized = "GET /calendar-oauth?code=abc&state=state-1 HTTP/1.1\r\nX-Padding: ";
    oversized += std::string(16'385 - oversized.size(), 'a');
    const std::vector<Row> rows = {
        {"the callback", {valid}, true, true, End::redirect},
        {"in two pieces", {valid.substr(0, 40), valid.substr(40)}, true, true, End::redirect},
        {"the site icon", {"GET /favicon.ico HTTP/1.1\r\n\r\n"}, true, false, End::none},
        {"16,385 header bytes", {oversized}, true, false, End::none},
        {"a wrong state", {"GET /calendar-oauth?code=abc&state=other HTTP/1.1\r\n\r\n"}, true, false, End::none},
        {"no code", {"GET /calendar-oauth?state=state-1 HTTP/1.1\r\n\r\n"}, true, false, End::none},
        {"the provider's error",
         {"GET /calendar-oauth?error=access_denied&state=state-1 HTTP/1.1\r\n\r\n"},
         true,
         false,
         End::cancelled},
        {"a lower-case method",
         {"get /calendar-oauth?code=abc&state=state-1 HTTP/1.1\r\n\r\n"},
         true,
         false,
         End::none},
        {"a fourth piece",
         {"GET /calendar-oauth?code=abc&state=state-1 HTTP/1.1 more\r\n\r\n"},
         true,
         false,
         End::none},
        {"another method",
         {"POST /calendar-oauth?code=abc&state=state-1 HTTP/1.1\r\n\r\n"},
         true,
         false,
         End::none},
        {"a head without its end waits", {"GET /calendar-oauth?code=abc&state=state-1 HTTP/1.1\r\n"}, false, false, End::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forgetLastFlow();
        auto browser = make();
        const unsigned short port = start(*browser);
        ASSERT_NE(port, 0);
        Peer peer(port);
        ASSERT_TRUE(peer.connected());
        for (const std::string& piece : row.pieces) {
            peer.send(piece);
            QCoreApplication::processEvents();
        }
        if (row.closes) {
            EXPECT_EQ(peer.closedWith(), row.answered ? CalendarOAuthBrowser::reply() : std::string());
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(peer.open());
        }
        QCoreApplication::processEvents();
        switch (row.end) {
        case End::none:
            EXPECT_EQ(completions, 0);
            EXPECT_TRUE(browser->pending());
            break;
        case End::redirect:
            ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
            EXPECT_TRUE(outcome->redirect.has_value());
            break;
        case End::cancelled:
            ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
            EXPECT_TRUE(endedCancelled());
            break;
        }
    }
}

TEST_F(CalendarOAuthBrowserTest, AFaviconIsDroppedAndTheLaterCallbackStillCompletes) {
    auto browser = make();
    const unsigned short port = start(*browser);
    Peer icon(port);
    ASSERT_TRUE(icon.connected());
    icon.send("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(icon.closedWith(), "");
    Peer callback(port);
    ASSERT_TRUE(callback.connected());
    callback.send(valid);
    const std::string reply = callback.closedWith();
    EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 58\r\n"
                     "Connection: close\r\n\r\nCalendar authorization received. You can return to Mirvak.");
    ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
    EXPECT_TRUE(outcome->redirect.has_value());
    // Once the flow has ended the port is closed.
    EXPECT_TRUE(refused(port));
}

// Any local process can connect to the listener. Eight connections that
// hold a place in any way (requests dropped for their path or state, a port
// scan, idle or half-sent requests, an endless head) never keep the
// browser's redirect out: dropped ones free their places at once, the
// others once the request timeout has passed, and the redirect is served.
// Columns: name, what each of the eight peers does.
TEST_F(CalendarOAuthBrowserTest, EightConnectionsHoldingPlacesDoNotKeepTheRedirectOut) {
    const struct Row {
        const char* name;
        std::function<void(Peer&)> act;
    } rows[] = {
        {"FaviconRequests", [](Peer& peer) { peer.send("GET /favicon.ico HTTP/1.1\r\n\r\n"); }},
        {"AnotherState",
         [](Peer& peer) { peer.send("GET /calendar-oauth?code=abc&state=other HTTP/1.1\r\n\r\n"); }},
        {"OpenedAndClosed", [](Peer& peer) { peer.hangUp(); }},
        {"Idle", [](Peer&) {}},
        {"HalfARequestLine", [](Peer& peer) { peer.send("GET /calendar-oau"); }},
        {"ARequestLineWithoutItsHead", [](Peer& peer) { peer.send("GET /calendar-oauth HTTP/1.1\r\n"); }},
        {"AnEndlessHead", [](Peer& peer) { peer.send("GET /" + std::string(20'000, 'a')); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forgetLastFlow();
        auto browser = make(std::chrono::seconds(180), std::chrono::milliseconds(200));
        const unsigned short port = start(*browser);
        std::vector<std::unique_ptr<Peer>> holders;
        for (int index = 0; index < 8; ++index) {
            holders.push_back(std::make_unique<Peer>(port));
            ASSERT_TRUE(holders.back()->connected());
            row.act(*holders.back());
        }
        ASSERT_NO_FATAL_FAILURE(expectRedirectServed(port));
        for (const auto& holder : holders) {
            EXPECT_EQ(holder->closedWith(), "");
        }
    }
}

// Any local process can send a burst of connections that it opens and
// closes without a word. Each frees its place as soon as it is gone, also
// one that was closed while it waited for a place: the browser's redirect
// that follows is served long before the request timeout (a minute here)
// would have freed a single place.
TEST_F(CalendarOAuthBrowserTest, ABurstOfConnectionsClosedAtOnceDoesNotKeepTheRedirectOut) {
    const std::chrono::seconds requestTimeout(60);
    for (const int count : {30, 50, 300}) {
        SCOPED_TRACE(count);
        forgetLastFlow();
        auto browser = make(std::chrono::seconds(180), requestTimeout);
        const unsigned short port = start(*browser);
        ASSERT_NE(port, 0);
        const auto began = std::chrono::steady_clock::now();
        {
            test::ConnectionBurst burst(port, count);
            ASSERT_TRUE(processEventsUntil([&] { return burst.done(); }));
            EXPECT_EQ(burst.connected(), count);
        }
        ASSERT_NO_FATAL_FAILURE(expectRedirectServed(port));
        EXPECT_LT(std::chrono::steady_clock::now() - began, requestTimeout / 2);
    }
}

TEST_F(CalendarOAuthBrowserTest, ASecondSignInIsRefusedAndTheFirstGoesOn) {
    auto browser = make();
    const unsigned short port = start(*browser);
    std::optional<CalendarOAuthBrowser::Outcome> second;
    browser->authorize(CalendarOAuthConfiguration{CalendarProvider::google, "client", std::nullopt}, CalendarPKCE(),
                       [&](CalendarOAuthBrowser::Outcome result) { second = std::move(result); });
    ASSERT_TRUE(processEventsUntil([&] { return second.has_value(); }));
    EXPECT_FALSE(second->redirect.has_value());
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectRedirectServed(port));
}

TEST_F(CalendarOAuthBrowserTest, TimeoutCancellationAndARefusingBrowserEndTheFlowAndCloseThePort) {
    // name | the flow's time limit | ended by the test | the browser opens
    struct Row {
        const char* name;
        std::chrono::milliseconds timeout;
        bool cancel;
        bool opens;
        bool cancelled;
    };
    const std::vector<Row> rows = {
        {"time runs out", std::chrono::milliseconds(1), false, true, true},
        {"cancelled", std::chrono::seconds(180), true, true, true},
        {"the browser does not open", std::chrono::seconds(180), false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forgetLastFlow();
        opens = row.opens;
        auto browser = make(row.timeout);
        const unsigned short port = start(*browser);
        ASSERT_NE(port, 0);
        if (row.cancel) {
            browser->finish(std::make_exception_ptr(CalendarServiceError(CalendarServiceError::Kind::cancelled)));
        }
        ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
        EXPECT_EQ(endedCancelled(), row.cancelled);
        EXPECT_FALSE(outcome->redirect.has_value());
        EXPECT_FALSE(browser->pending());
        EXPECT_TRUE(refused(port));
        // Only the first end counts.
        browser->finish(std::make_exception_ptr(CalendarServiceError(CalendarServiceError::Kind::cancelled)));
        QCoreApplication::processEvents();
        EXPECT_EQ(completions, 1);
    }
}

} // namespace
} // namespace mirvak
