/*
 * Sends chat packets to ChatBridge::handle as JSON text and checks both the reply and what reaches
 * the sidecar of the meeting. The fixture supplies an inbox with a lease, a recording and fixed
 * clock values; request() builds a packet that agrees with them, and each test changes one thing.
 * A packet without messages is a probe that asks for the session, and one with messages must carry
 * the epoch of that session for them to be stored.
 */
#include "MirvakCore/detection/ChatBridge.h"

#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/detection/BridgeFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Fixture = test::BridgeFixture;

// Without a key the text makes one, so equal texts share a key and different texts do not.
nlohmann::json observation(const std::string& text, double ageMilliseconds = 0, const std::string& key = "") {
    return {{"key", key.empty() ? "row " + text : key},
            {"author", "Ann"},
            {"text", text},
            {"ageMilliseconds", ageMilliseconds},
            {"backfilled", false}};
}

// With null messages both the epoch and the messages are left out, which makes the packet a probe.
nlohmann::json request(const nlohmann::json& messages = nullptr, const char* epoch = Fixture::chatEpoch) {
    nlohmann::json value = {{"kind", "chat"},
                            {"schemaVersion", 1},
                            {"requestID", Fixture::requestID},
                            {"packet", Fixture::packetJSON()}};
    if (!messages.is_null()) {
        value["epoch"] = epoch;
        value["messages"] = messages;
    }
    return value;
}

// The fixture is a second base and not itself a test class, so a test can also create further
// instances of it, each with its own state.
class ChatBridgeTest : public ::testing::Test, protected Fixture {
protected:
    // Two clocks go in: the date now and the host time at. Tests can move the host time alone, as
    // the case of the expired lease does.
    nlohmann::json handle(const nlohmann::json& value, double at = hostTime) const {
        return ChatBridge::handle(value.dump(), "chrome", inbox, Date{now}, at);
    }
    // Takes text instead of JSON so that a test controls the exact number of bytes sent.
    std::string refusal(const std::string& data) const {
        try {
            ChatBridge::handle(data, "chrome", inbox, Date{now}, hostTime);
        } catch (const Error& error) {
            return error.description();
        }
        return "answered";
    }
    std::vector<ChatMessage> stored() const { return ChatArtifacts::load(meetingFolder); }
};

TEST_F(ChatBridgeTest, AProbeForTheLeasedTabNamesTheSession) {
    const nlohmann::json reply = handle(request());
    EXPECT_EQ(reply, (nlohmann::json{{"kind", "chatAck"},
                                     {"requestID", requestID},
                                     {"ok", true},
                                     {"hostTime", hostTime},
                                     {"session", {{"epoch", chatEpoch}}},
                                     {"accepted", 0}}));
}

TEST_F(ChatBridgeTest, NoSessionUnlessTabLeaseAndRecordingAgree) {
    // name, what changes before the probe
    const struct {
        const char* name;
        // Each case may change the files of its fixture, the packet or the host time, and leaves
        // the rest in agreement.
        std::function<void(Fixture&, nlohmann::json&, double&)> change;
    } cases[] = {
        {"the meeting is paused", [](Fixture& f, nlohmann::json&, double&) { f.setState(SessionState::paused); }},
        {"another browser window",
         [](Fixture&, nlohmann::json& r, double&) { r["packet"]["browserWindowID"] = 8; }},
        {"the lease expired", [](Fixture&, nlohmann::json&, double& at) { at = hostTime + 3; }},
        {"observed 5 s ago",
         [](Fixture&, nlohmann::json& r, double&) { r["packet"]["observedAtMilliseconds"] = (now - 5) * 1000; }},
        {"only a candidate", [](Fixture&, nlohmann::json& r, double&) { r["packet"]["signal"] = "candidate"; }},
        {"another host start",
         [](Fixture& f, nlohmann::json&, double&) {
             auto lease = f.chatLease();
             // Both starts move by the same second, so the lease keeps its own inner distance and
             // differs only from the recording.
             lease.hostStart = hostStart + 1;
             lease.captureStart = captureStart + 1;
             f.publishChatLease(lease);
         }},
        {"no manifest", [](Fixture& f, nlohmann::json&, double&) { fs::remove(f.meetingFolder / "manifest.json"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new fixture for each case, since a change such as the removed manifest would spoil the
        // next one. For that reason the call below uses fresh.inbox and not handle(), which reads
        // the inbox of the test itself.
        Fixture fresh;
        nlohmann::json probe = request();
        double at = hostTime;
        row.change(fresh, probe, at);
        const nlohmann::json reply = ChatBridge::handle(probe.dump(), "chrome", fresh.inbox, Date{now}, at);
        // A missing session is an answer and not an error: ok stays true.
        EXPECT_TRUE(reply["session"].is_null()) << reply;
        EXPECT_EQ(reply["ok"], true);
    }
    // The other side of the limit: 5 s is too old in the table above, 4.9 s still gets the
    // session.
    nlohmann::json recent = request();
    recent["packet"]["observedAtMilliseconds"] = (now - 4.9) * 1000;
    EXPECT_EQ(handle(recent)["session"]["epoch"], chatEpoch);
}

TEST_F(ChatBridgeTest, RefusedPackets) {
    nlohmann::json otherCase = request();
    otherCase["kind"] = "Chat";
    nlohmann::json otherVersion = request();
    otherVersion["schemaVersion"] = 2;
    nlohmann::json notAUuid = request();
    notAUuid["requestID"] = "request-1";
    nlohmann::json padded = request();
    // Added empty first so that its name, quotes and comma are already counted. Each x then adds
    // exactly one byte, and room of them reach the limit exactly.
    padded["padding"] = "";
    const std::size_t room = ChatBridge::maximumPacketBytes - padded.dump().size();
    padded["padding"] = std::string(room, 'x');
    ASSERT_EQ(padded.dump().size(), ChatBridge::maximumPacketBytes);
    // A packet of exactly the maximum size is answered, and the unknown member does not disturb
    // it.
    EXPECT_EQ(refusal(padded.dump()), "answered");
    padded["padding"] = std::string(room + 1, 'x');

    // name, packet text, description
    const struct {
        const char* name;
        std::string data;
        std::string expected;
    } cases[] = {
        {"one byte over the limit", padded.dump(), "Chat packet exceeds limit"},
        {"kind in another case", otherCase.dump(), "Unsupported chat packet"},
        {"schema version 2", otherVersion.dump(), "Unsupported chat packet"},
        {"request id not a UUID", notAUuid.dump(), "Unsupported chat packet"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal(row.data), row.expected);
    }
}

TEST_F(ChatBridgeTest, MessagesUnderTheEpochAreStoredOnce) {
    const nlohmann::json three = nlohmann::json::array({observation("one", 300), observation("two", 200), observation("three", 100)});
    EXPECT_EQ(handle(request(three))["accepted"], 3);
    const auto messages = stored();
    ASSERT_EQ(messages.size(), 3u);
    // Ages count back from the host time in milliseconds, offsets forward from the host start in
    // seconds. The oldest message, 300 ms old, therefore comes first.
    EXPECT_DOUBLE_EQ(messages[0].offset, hostTime - 0.3 - hostStart);
    EXPECT_EQ(messages[0].author, "Ann");
    EXPECT_EQ(messages[0].source, ChatMessageSource::extension);
    EXPECT_EQ(messages[0].meetingID, meeting.id());

    // The same packet again, as after a lost reply: nothing is taken, but the session is still
    // named.
    const nlohmann::json again = handle(request(three));
    EXPECT_EQ(again["accepted"], 0);
    EXPECT_EQ(again["session"]["epoch"], chatEpoch);
    EXPECT_EQ(stored().size(), 3u);
}

TEST_F(ChatBridgeTest, AStaleEpochTakesNothingAndAnOverfullPacketIsRefusedOnlyUnderTheEpoch) {
    nlohmann::json many = nlohmann::json::array();
    for (int n = 0; n < 41; ++n) {
        many.push_back(observation("message " + std::to_string(n)));
    }
    // The reply names the current epoch, from which a sender can go on. The 41 messages are too
    // many for a packet, but under a stale epoch they are not taken, and that is no refusal.
    const nlohmann::json stale = handle(request(many, "DDDDDDDD-4444-4444-8444-444444444444"));
    EXPECT_EQ(stale["session"]["epoch"], chatEpoch);
    EXPECT_EQ(stale["accepted"], 0);
    EXPECT_EQ(refusal(request(many).dump()), "Too many chat messages in one packet");
    // Neither packet may leave a file behind, not even one with the first messages.
    EXPECT_FALSE(fs::exists(meetingFolder / ChatArtifacts::filename));
}

TEST_F(ChatBridgeTest, ObservationLimits) {
    nlohmann::json longAuthor = observation("ok");
    longAuthor["author"] = std::string(1'001, 'a');
    // name, the bad observation, sent after a sound one
    const struct {
        const char* name;
        nlohmann::json bad;
    } cases[] = {
        {"age over two minutes", observation("late", 120'000.5)},
        {"negative age", observation("early", -1)},
        {"key over 400 bytes", observation("keyed", 0, std::string(401, 'k'))},
        {"text over 16,000 bytes", observation(std::string(16'001, 't'))},
        {"author over 1,000 bytes", longAuthor},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The sound message stands first, so the missing file shows that one bad observation
        // refuses the whole packet before anything is written.
        EXPECT_EQ(refusal(request(nlohmann::json::array({observation("sound"), row.bad})).dump()), "Stale or malformed chat observation");
        EXPECT_FALSE(fs::exists(meetingFolder / ChatArtifacts::filename));
    }
    // Age and key stand exactly at their limits, which are still allowed. Text and author are far
    // below the sizes refused above.
    nlohmann::json largest = observation(std::string(2'000, 't'), 120'000, std::string(400, 'k'));
    largest["author"] = std::string(160, 'a');
    EXPECT_EQ(handle(request(nlohmann::json::array({largest})))["accepted"], 1);
}

TEST_F(ChatBridgeTest, WhatWasSeenBeforeTheCaptureIsHistoryAtItsStartAndBlankTextIsSkipped) {
    // Seen 60 s before hostTime: 9.4 s before the capture began.
    EXPECT_EQ(handle(request(nlohmann::json::array({observation("before", 60'000), observation("   ")})))["accepted"], 1);
    const auto messages = stored();
    ASSERT_EQ(messages.size(), 1u);
    // An offset of its own would lie before the capture, so the start of the capture is used. The
    // message counts as backfilled although the observation says false.
    EXPECT_DOUBLE_EQ(messages[0].offset, captureStart - hostStart);
    EXPECT_TRUE(messages[0].backfilled);

    // A packet with nothing but blank text is still answered with its session.
    const nlohmann::json blank = handle(request(nlohmann::json::array({observation(" \t ")})));
    EXPECT_EQ(blank["accepted"], 0);
    EXPECT_EQ(blank["session"]["epoch"], chatEpoch);
}

} // namespace
} // namespace mirvak
