// The cloud transport against an HTTPS fake standing in for Google's API
// host: the requests name www.googleapis.com, the transport connects to
// 127.0.0.1 instead and checks the certificate the test authority signed.
#include "Mirvak/cloud/CloudCurlTransport.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stop_token>
#include <thread>

namespace mirvak {
namespace {

using test::FakeServer;

// The path is appended straight after the host name, so it has to begin with a slash. The timeout
// is long beside what a local server needs, so a test ends through its own event and not through
// the clock.
HttpRequest get(const std::string& path) {
    HttpRequest request;
    request.url = *Url::parse("https://www.googleapis.com" + path);
    request.timeout = std::chrono::seconds(60);
    return request;
}

// The entry reads host:port:address:port, as the refused case further down spells out. The URL
// keeps naming the public host, and only the place the connection goes to changes. With `trusted`
// false the authority option keeps its default, so the test authority stays unknown to the
// transport.
CloudCurlTransport transportTo(const std::string& connectEntry, bool trusted = true) {
    CloudCurlTransport::Options options;
    if (trusted) {
        options.certificateAuthorities = test::TestAuthority::shared().certificate().string();
    }
    options.connectTo = {connectEntry};
    return CloudCurlTransport(options);
}

TEST(CloudCurlTransportTest, ARedirectComesBackAsItIsAndItsTargetIsNeverAsked) {
    // Any path but /moved answers 200, so a transport that followed the redirect would show up
    // twice: as status 200 and as a second recorded request.
    FakeServer server(
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/moved") {
                response.status = 302;
                response.set_header("Location", "https://www.googleapis.com/elsewhere");
            } else {
                response.status = 200;
            }
        },
        FakeServer::Https{{"accounts.google.com", "oauth2.googleapis.com", "www.googleapis.com"}});
    auto transport = transportTo(server.connectEntry("www.googleapis.com"));
    const CloudHTTPResponse response = transport.send(get("/moved"), {});
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), "https://www.googleapis.com/elsewhere");
    // This has to stop the test on failure, because front() on an empty list is undefined
    // behaviour.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().path, "/moved");
}

TEST(CloudCurlTransportTest, ErrorStatusesAreAnswersWithTheirBodies) {
    // A status of 404 or 500 must not throw: an exception would leave the loop before the body
    // could be compared.
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        FakeServer server(test::jsonAnswer(R"({"error":"x"})", status), FakeServer::Https{{"accounts.google.com", "oauth2.googleapis.com", "www.googleapis.com"}});
        auto transport = transportTo(server.connectEntry("www.googleapis.com"));
        const CloudHTTPResponse response = transport.send(get("/drive/v3/files/x"), {});
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, R"({"error":"x"})");
    }
}

TEST(CloudCurlTransportTest, AHeaderSentInLowerCaseIsFoundByItsUsualName) {
    FakeServer server(
        [](const httplib::Request&, httplib::Response& response) {
            response.status = 308;
            response.set_header("range", "bytes=0-99");
        },
        FakeServer::Https{{"accounts.google.com", "oauth2.googleapis.com", "www.googleapis.com"}});
    auto transport = transportTo(server.connectEntry("www.googleapis.com"));
    const CloudHTTPResponse response = transport.send(get("/upload"), {});
    EXPECT_EQ(response.header("Range"), "bytes=0-99");
    EXPECT_EQ(response.header("RANGE"), "bytes=0-99");
    // A missing header is nullopt, so callers can tell it from one that came with an empty value.
    EXPECT_EQ(response.header("Location"), std::nullopt);
}

TEST(CloudCurlTransportTest, CancellingDuringARequestIsCancellationNotANetworkFailure) {
    // The gates are declared before the server and so are destroyed after it, because the handler
    // uses them by reference on the server's side.
    test::Gate arrived, release;
    FakeServer server(
        [&](const httplib::Request&, httplib::Response& response) {
            arrived.open();
            // The answer is held back here, so the request is still open when the stop is
            // requested.
            release.wait();
            response.status = 200;
        },
        FakeServer::Https{{"accounts.google.com", "oauth2.googleapis.com", "www.googleapis.com"}});
    auto transport = transportTo(server.connectEntry("www.googleapis.com"));
    std::stop_source stop;
    // send() blocks the test's own thread, so the stop has to come from another one. Waiting for
    // `arrived` puts the stop after the request has reached the server; an earlier stop would only
    // test a cancel before sending.
    std::thread canceller([&] {
        arrived.wait();
        stop.request_stop();
    });
    EXPECT_THROW(transport.send(get("/slow"), stop.get_token()), CancellationError);
    // The gate opens only once send() has returned. Opened sooner, the 200 could win against the
    // cancel, and left closed, the handler would wait on. The join must follow, since destroying a
    // joinable std::thread ends the program.
    release.open();
    canceller.join();
}

// Every failure below HTTP is the one network error.
TEST(CloudCurlTransportTest, ARefusedConnectionOrAnUntrustedCertificateIsANetworkFailure) {
    // A port that was just free: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays zero, so bind lets the kernel choose a free port, and getsockname then reads
    // the choice back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is stored in network byte order and must be turned round before it is printed into
    // the entry as a decimal number.
    const int closedPort = ntohs(address.sin_port);
    ::close(probe);

    FakeServer server(test::jsonAnswer("{}"), FakeServer::Https{{"accounts.google.com", "oauth2.googleapis.com", "www.googleapis.com"}});
    struct Case {
        const char* name;
        std::string entry;
        bool trusted;
    };
    // Each row leaves one thing to fail: the first trusts the authority but has no listener, the
    // second reaches the running server but does not know who signed its certificate.
    const Case cases[] = {
        {"refused", "www.googleapis.com:443:127.0.0.1:" + std::to_string(closedPort), true},
        {"untrusted certificate", server.connectEntry("www.googleapis.com"), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto transport = transportTo(row.entry, row.trusted);
        try {
            transport.send(get("/x"), {});
            ADD_FAILURE() << "nothing thrown";
        } catch (const CloudUploadError& error) {
            // Both rows expect the same kind and the same text, so a caller can't tell a refused
            // connection from a rejected certificate by either.
            EXPECT_EQ(error.kind(), CloudUploadError::Kind::network);
            EXPECT_EQ(error.description(), "The connection was interrupted. Your local recording is unchanged.");
        }
    }
    // The certificate is rejected during the handshake, before an HTTP request is sent, and the
    // refused row went to another port. The server has therefore recorded nothing.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace mirvak
