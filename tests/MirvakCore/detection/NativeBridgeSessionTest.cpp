#include "MirvakCore/detection/NativeBridgeSession.h"

#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/NativeMessageFraming.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/detection/BridgeFixture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string productOrigin = BrowserIdentity::origin(BrowserIdentity::extensionID);

std::string frame(const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string header(4, '\0');
    for (int i = 0; i < 4; ++i) {
        header[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
    return header + payload;
}

nlohmann::json ping(const std::string& version = "2.1.1", std::int64_t schemaVersion = 1) {
    return {{"kind", "ping"}, {"schemaVersion", schemaVersion}, {"extensionVersion", version}};
}

nlohmann::json currentPacket() {
    nlohmann::json packet = test::BridgeFixture::packetJSON();
    packet["observedAtMilliseconds"] = Date::now().secondsSince1970 * 1000;
    return packet;
}

// One session over a socket pair: the requests are written whole, the
// writing end closed, and the session run to the end on this thread.
struct Outcome {
    std::vector<nlohmann::json> replies;
    std::string error; // empty when `run` returned
    int notifications = 0;
    std::string rawOutput;
};

class NativeBridgeSessionTest : public ::testing::Test {
protected:
    Outcome session(const std::string& input, const std::string& browser = "chrome",
                    const std::string& origin = productOrigin) {
        int requests[2];
        int replies[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests), 0);
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replies), 0);
        // A socket buffer holds far more than these tests send.
        EXPECT_EQ(::write(requests[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(requests[1]);
        Outcome outcome;
        const NativeBridgeSession::Callbacks callbacks{[&] { ++outcome.notifications; }, [&] { return running; }};
        try {
            NativeBridgeSession::run(browser, origin, {productOrigin}, requests[0], replies[0], fixture.inbox,
                                     callbacks);
        } catch (const Error& error) {
            outcome.error = error.description();
        }
        ::close(requests[0]);
        ::close(replies[0]);
        char buffer[65536];
        for (ssize_t got; (got = ::read(replies[1], buffer, sizeof buffer)) > 0;) {
            outcome.rawOutput.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(replies[1]);
        int descriptors[2];
        EXPECT_EQ(::pipe(descriptors), 0);
        EXPECT_EQ(::write(descriptors[1], outcome.rawOutput.data(), outcome.rawOutput.size()),
                  static_cast<ssize_t>(outcome.rawOutput.size()));
        ::close(descriptors[1]);
        while (const auto payload = NativeMessageFraming::read(descriptors[0])) {
            outcome.replies.push_back(json::parse(*payload));
        }
        ::close(descriptors[0]);
        return outcome;
    }

    std::size_t storedEvents() const {
        const fs::path events = fixture.inbox.root() / "events";
        return fs::exists(events) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(events), {})) : 0;
    }

    test::BridgeFixture fixture;
    bool running = false;
};

TEST_F(NativeBridgeSessionTest, CallersOtherThanTheAllowedOnesAreRefusedBeforeAnythingIsRead) {
    // name, browser key, origin
    const struct {
        const char* name;
        std::string browser;
        std::string origin;
    } cases[] = {
        {"an unknown browser", "safari", productOrigin},
        {"another extension", "chrome", "chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"},
        {"the origin without its slash", "chrome", productOrigin.substr(0, productOrigin.size() - 1)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = session(frame(ping().dump()), row.browser, row.origin);
        EXPECT_EQ(outcome.error, "Native host caller is not allowed");
        EXPECT_TRUE(outcome.rawOutput.empty());
        EXPECT_FALSE(fs::exists(fixture.inbox.presenceURL("chrome")));
    }
}

TEST_F(NativeBridgeSessionTest, AnEmptyInputEndsTheSessionQuietly) {
    const Outcome outcome = session("");
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.rawOutput.empty());
}

TEST_F(NativeBridgeSessionTest, AHandshakeIsStoredAndAcknowledged) {
    running = true;
    const Outcome outcome = session(frame(ping().dump()));
    ASSERT_EQ(outcome.replies.size(), 1u);
    EXPECT_EQ(outcome.replies[0], (nlohmann::json{{"ok", true},
                                                  {"kind", "ack"},
                                                  {"schemaVersion", 1},
                                                  {"extensionVersion", "2.1.1"},
                                                  {"appRunning", true},
                                                  {"speakerSchemaVersion", 1},
                                                  {"chatSchemaVersion", 1}}));
    EXPECT_EQ(outcome.notifications, 1);
    struct stat status {};
    ASSERT_EQ(::stat(fixture.inbox.presenceURL("chrome").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(NativeBridgeSessionTest, RequestsThatFailAreAnsweredAndTheSessionGoesOn) {
    nlohmann::json stale = currentPacket();
    stale["observedAtMilliseconds"] = (Date::now().secondsSince1970 - 120) * 1000;
    const nlohmann::json numberedRequest = {{"kind", "chat"}, {"requestID", 7}};
    // name, request, the reply's error ("" for a reply without one)
    const struct {
        const char* name;
        std::string payload;
        std::string expected;
    } cases[] = {
        {"a beta version", ping("2.1.1-beta").dump(), "Invalid browser handshake"},
        {"schema version 2", ping("2.1.1", 2).dump(), "Invalid browser handshake"},
        {"another kind, complete", nlohmann::json{{"kind", "hello"}, {"schemaVersion", 1}, {"extensionVersion", "2.1.1"}}.dump(),
         "Invalid browser handshake"},
        {"a stale packet", stale.dump(), "Malformed, stale or unsupported meeting observation"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = session(frame(row.payload) + frame(ping().dump()));
        ASSERT_EQ(outcome.replies.size(), 2u);
        EXPECT_EQ(outcome.replies[0], (nlohmann::json{{"ok", false}, {"error", row.expected}}));
        EXPECT_EQ(outcome.replies[1]["kind"], "ack") << "the next request is still served";
        EXPECT_EQ(outcome.notifications, 1);
        EXPECT_EQ(outcome.error, "");
    }

    // Decoder errors: a kind alone, and a request id that is no text
    // (taken for a bare packet).
    for (const std::string& payload : {nlohmann::json{{"kind", "hello"}}.dump(), numberedRequest.dump()}) {
        SCOPED_TRACE(payload);
        const Outcome outcome = session(frame(payload));
        ASSERT_EQ(outcome.replies.size(), 1u);
        EXPECT_EQ(outcome.replies[0]["ok"], false);
        EXPECT_FALSE(outcome.replies[0].contains("kind"));
        EXPECT_NE(outcome.replies[0]["error"], "Invalid browser handshake");
    }
    EXPECT_EQ(storedEvents(), 0u);
}

TEST_F(NativeBridgeSessionTest, PacketsAreStoredEachWithANotification) {
    nlohmann::json second = currentPacket();
    second["tabID"] = 43;
    const Outcome outcome = session(frame(currentPacket().dump()) + frame(second.dump()));
    ASSERT_EQ(outcome.replies.size(), 2u);
    for (const nlohmann::json& reply : outcome.replies) {
        EXPECT_EQ(reply, (nlohmann::json{{"ok", true}, {"appRunning", false}}));
    }
    EXPECT_EQ(outcome.notifications, 2);
    EXPECT_EQ(storedEvents(), 2u);
}

TEST_F(NativeBridgeSessionTest, ChatAndSpeakerRequestsWhileTheApplicationIsAwayGetIdleReplies) {
    const nlohmann::json chat = {{"kind", "chat"}};
    const nlohmann::json speaker = {{"kind", "speaker"}, {"requestID", "r-1"}};
    const Outcome outcome = session(frame(chat.dump()) + frame(speaker.dump()));
    ASSERT_EQ(outcome.replies.size(), 2u);
    EXPECT_EQ(outcome.replies[0]["kind"], "chatAck");
    EXPECT_EQ(outcome.replies[0]["requestID"], "");
    EXPECT_EQ(outcome.replies[0]["accepted"], 0);
    EXPECT_TRUE(outcome.replies[0]["session"].is_null());
    EXPECT_TRUE(outcome.replies[0]["hostTime"].is_number());
    EXPECT_EQ(outcome.replies[1]["kind"], "speakerAck");
    EXPECT_EQ(outcome.replies[1]["requestID"], "r-1");
    EXPECT_FALSE(outcome.replies[1].contains("accepted"));
    EXPECT_EQ(outcome.notifications, 0);

    running = true;
    const Outcome refused = session(frame(chat.dump()));
    ASSERT_EQ(refused.replies.size(), 1u);
    EXPECT_EQ(refused.replies[0]["ok"], false);
    EXPECT_EQ(refused.replies[0]["kind"], "chatAck");
    EXPECT_TRUE(refused.replies[0]["session"].is_null());
}

// An error text may quote the request's own bytes; bytes that are not
// UTF-8 must not make the reply unwritable and end the connection.
TEST_F(NativeBridgeSessionTest, ARequestWithBytesThatAreNotUtf8IsAnsweredAndTheSessionGoesOn) {
    const std::string bad = "{\"kind\":\"x\xff\xfe\",\"requestID\":\"\xc3\"}";
    const Outcome outcome = session(frame(bad) + frame(ping().dump()));
    EXPECT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.replies.size(), 2u);
    EXPECT_EQ(outcome.replies[0]["ok"], false);
    EXPECT_EQ(outcome.replies[1]["kind"], "ack");

    nlohmann::json quoting = {{"error", "bad \xff byte"}};
    EXPECT_EQ(json::parse(NativeBridgeSession::serialise(quoting))["error"], "bad \xEF\xBF\xBD byte");
}

// A request whose answer would not fit one frame fails alone: it is
// answered shortly and the requests behind it are still served.
TEST_F(NativeBridgeSessionTest, ARequestWhoseReplyWouldNotFitIsAnsweredShortly) {
    // name, request, the short reply's kind ("" for none)
    const struct {
        const char* name;
        std::string payload;
        std::string kind;
    } cases[] = {
        {"a request id echoed back", nlohmann::json{{"kind", "chat"}, {"requestID", std::string(65'480, 'r')}}.dump(),
         "chatAck"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = session(frame(row.payload) + frame(ping().dump()));
        EXPECT_EQ(outcome.error, "");
        ASSERT_EQ(outcome.replies.size(), 2u);
        EXPECT_EQ(outcome.replies[0]["ok"], false);
        EXPECT_EQ(outcome.replies[0]["error"], "Native response exceeds limit");
        EXPECT_EQ(outcome.replies[0].value("kind", ""), row.kind);
        EXPECT_EQ(outcome.replies[1]["kind"], "ack") << "the next request is still served";
    }
    // A parse error says where the text breaks without quoting it, so even
    // a request as large as a frame gets its own reason back.
    const Outcome unterminated = session(frame("{\"kind\":\"" + std::string(65'500, 'k')) + frame(ping().dump()));
    ASSERT_EQ(unterminated.replies.size(), 2u);
    EXPECT_EQ(unterminated.replies[0]["ok"], false);
    EXPECT_EQ(unterminated.replies[0]["error"],
              "The given data was not valid JSON: it ends early, at line 1, column 65510.");
    EXPECT_EQ(unterminated.replies[1]["kind"], "ack");
}

TEST_F(NativeBridgeSessionTest, FramingFaultsEndTheSession) {
    const Outcome truncated = session(frame(ping().dump()) + frame(ping().dump()).substr(0, 10));
    EXPECT_EQ(truncated.error, "Truncated native message");
    EXPECT_EQ(truncated.replies.size(), 1u);

    const Outcome oversized = session(std::string("\x01\x00\x01\x00", 4) + std::string(65537, 'x'));
    EXPECT_EQ(oversized.error, "Native message size exceeds limit");
    EXPECT_TRUE(oversized.rawOutput.empty());
}

} // namespace
} // namespace mirvak
