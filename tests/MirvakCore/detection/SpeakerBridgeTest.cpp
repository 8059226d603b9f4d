/*
 * Sends speaker packets through the bridge and checks both the reply and what ends up in the
 * meeting folder. A probe asks for the current session, a sample adds an epoch, stream, sequence
 * and participants, and it is stored when the tab, the lease and the recording agree. Requests end
 * in one of three ways: a reply with a session, a reply whose session is null, or an error. The
 * host time and the clock are passed in, which makes the time limits repeatable.
 */
#include "MirvakCore/detection/SpeakerBridge.h"

#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"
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

constexpr const char* streamID = "EEEEEEEE-5555-4555-8555-555555555555";

// The smallest request that gets an answer: it has no epoch, stream or participants, so there is
// nothing in it to store.
nlohmann::json probe() {
    return {{"kind", "speaker"},
            {"schemaVersion", 1},
            {"requestID", Fixture::requestID},
            {"packet", Fixture::packetJSON()}};
}

// A probe extended to a sample that is accepted as it stands; the tests below spoil one thing at a
// time. The defaults give the first sample of the stream.
nlohmann::json sample(double sampleHostTime = 160.5, std::int64_t sequence = 1) {
    nlohmann::json value = probe();
    value["epoch"] = Fixture::speakerEpoch;
    value["streamID"] = streamID;
    value["sequence"] = sequence;
    value["sampleHostTime"] = sampleHostTime;
    value["uncertainty"] = 0.05;
    value["state"] = "available";
    value["participants"] = {{{"id", "p1"}, {"displayName", "Ann Lee"}, {"isSelf", false}}};
    return value;
}

class SpeakerBridgeTest : public ::testing::Test, protected Fixture {
protected:
    // The default clock stands still, so no time passes between its readings and the lease cannot
    // lapse during the call.
    nlohmann::json handle(
        const nlohmann::json& value, const std::function<double()>& clock = [] { return 5.0; }) const {
        return SpeakerBridge::handle(value.dump(), "chrome", inbox, Date{now}, hostTime, clock);
    }
    // Returns a fixed word when nothing is thrown, so a request accepted by mistake shows up as a
    // readable mismatch in the tables.
    std::string refusal(const nlohmann::json& value) const {
        try {
            handle(value);
        } catch (const Error& error) {
            return error.description();
        }
        return "answered";
    }
    std::vector<SpeakerSample> stored() const { return SpeakerArtifacts::load(meetingFolder, meetingFolder.parent_path()); }
    // The session a reply must name while the recording is running, built from the fixture's own
    // meeting, epoch and start.
    nlohmann::json session() const {
        return {{"meetingID", meeting.id()}, {"epoch", speakerEpoch}, {"hostStart", hostStart}};
    }
};

TEST_F(SpeakerBridgeTest, AProbeNamesTheSessionAndStoresNothing) {
    EXPECT_EQ(handle(probe()), (nlohmann::json{{"kind", "speakerAck"},
                                               {"requestID", requestID},
                                               {"ok", true},
                                               {"hostTime", hostTime},
                                               {"session", session()}}));
    nlohmann::json stale = sample();
    // A well-formed epoch that is not the session's. The sample is not refused: the reply names
    // the current session, and nothing is stored.
    stale["epoch"] = "DDDDDDDD-4444-4444-8444-444444444444";
    EXPECT_EQ(handle(stale)["session"], session());
    EXPECT_FALSE(fs::exists(meetingFolder / SpeakerArtifacts::fileName));
}

TEST_F(SpeakerBridgeTest, ASampleIsStoredOnTheRecordingsTimeline) {
    EXPECT_EQ(handle(sample())["session"], session());
    const auto samples = stored();
    ASSERT_EQ(samples.size(), 1u);
    // The sample's host time of 160.5 is stored as 60.5, so 100 has been taken off to place it on
    // the recording's timeline.
    EXPECT_DOUBLE_EQ(samples[0].time, 60.5);
    EXPECT_EQ(samples[0].meetingID, meeting.id());
    // The stored epoch is derived from the session's epoch and the stream, not copied from the
    // request.
    EXPECT_EQ(samples[0].epoch, SpeakerBridge::sampleEpoch(speakerEpoch, streamID));
    EXPECT_EQ(samples[0].participants.at(0).displayName, "Ann Lee");

    try {
        // The time has moved on from 160.5 to 160.55, but sequence 1 has already been used, and
        // that alone is enough for a refusal.
        handle(sample(160.55, 1));
        ADD_FAILURE() << "a repeated sequence was stored";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "Speaker observation is duplicate, reordered or belongs to another meeting");
    }
}

// These situations are not errors: the request is answered, but with a null session and without
// storing the sample.
TEST_F(SpeakerBridgeTest, NoSessionUnlessTabLeaseAndRecordingAgree) {
    // name, what changes before the sample is sent
    const struct {
        const char* name;
        std::function<void(Fixture&, nlohmann::json&)> change;
    } cases[] = {
        {"a Zoom tab",
         [](Fixture&, nlohmann::json& r) {
             r["packet"]["provider"] = "zoom";
             r["packet"]["adapter"] = "zoom-dom/2.1.0";
         }},
        {"a candidate", [](Fixture&, nlohmann::json& r) { r["packet"]["signal"] = "candidate"; }},
        {"an inactive tab", [](Fixture&, nlohmann::json& r) { r["packet"]["tabActive"] = false; }},
        {"observed 2 s ago",
         [](Fixture&, nlohmann::json& r) { r["packet"]["observedAtMilliseconds"] = (now - 2) * 1000; }},
        {"another tab", [](Fixture&, nlohmann::json& r) { r["packet"]["tabID"] = 43; }},
        {"no lease", [](Fixture& f, nlohmann::json&) { fs::remove(f.inbox.root() / "speaker-recording.json"); }},
        {"no manifest", [](Fixture& f, nlohmann::json&) { fs::remove(f.meetingFolder / "manifest.json"); }},
        {"paused", [](Fixture& f, nlohmann::json&) { f.setState(SessionState::paused); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Rows delete files or change the recording's state, so each gets its own fixture; sharing
        // one would let an earlier row cause the result of a later one.
        Fixture fresh;
        // Starts as the sample that is stored when nothing is changed, so a null session comes
        // from the row's change.
        nlohmann::json value = sample();
        row.change(fresh, value);
        const nlohmann::json reply =
            SpeakerBridge::handle(value.dump(), "chrome", fresh.inbox, Date{now}, hostTime, [] { return 0.0; });
        EXPECT_TRUE(reply["session"].is_null()) << reply;
        EXPECT_FALSE(fs::exists(fresh.meetingFolder / SpeakerArtifacts::fileName));
    }
}

TEST_F(SpeakerBridgeTest, RefusedRequests) {
    const auto with = [](const char* key, const nlohmann::json& value) {
        nlohmann::json changed = sample();
        // Null stands for leaving the field out altogether, which is how the row without an
        // uncertainty is made.
        if (value.is_null()) {
            changed.erase(key);
        } else {
            changed[key] = value;
        }
        return changed;
    };
    // Still carries the participant from the sample, and that contradiction with its state is what
    // gets it refused.
    nlohmann::json unavailable = sample();
    unavailable["state"] = "unavailable";
    // name, request, description
    const struct {
        const char* name;
        nlohmann::json request;
        std::string expected;
    } cases[] = {
        {"kind chat", with("kind", "chat"), "Unsupported speaker packet"},
        {"request id not a UUID", with("requestID", "r1"), "Unsupported speaker packet"},
        {"uncertainty 0.26", with("uncertainty", 0.26), "Stale or uncertain speaker observation"},
        {"uncertainty 0.009", with("uncertainty", 0.009), "Stale or uncertain speaker observation"},
        {"no uncertainty", with("uncertainty", nullptr), "Stale or uncertain speaker observation"},
        {"before the capture", with("sampleHostTime", captureStart - 0.1), "Stale or uncertain speaker observation"},
        {"beyond the uncertainty", with("sampleHostTime", hostTime + 0.06), "Stale or uncertain speaker observation"},
        {"a second old", with("sampleHostTime", hostTime - 1.0), "Stale or uncertain speaker observation"},
        {"stream id not a UUID", with("streamID", "s"), "Stale or uncertain speaker observation"},
        {"unavailable with participants", unavailable, "Invalid speaker observation"},
    };
    // The time rows work with the sample's uncertainty of 0.05: a sample 0.06 ahead of the host
    // time lies beyond what it allows.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal(row.request), row.expected);
    }
    // Checked before the next request, which is accepted, so the absence of the file speaks for
    // the refused rows alone.
    EXPECT_FALSE(fs::exists(meetingFolder / SpeakerArtifacts::fileName));
    // With the participants emptied the same state is valid, which shows that the state itself was
    // not the reason for the refusal.
    unavailable["participants"] = nlohmann::json::array();
    EXPECT_EQ(handle(unavailable)["session"], session());

    nlohmann::json oversized = sample();
    // The padding alone is as long as the limit, so the JSON around it takes the packet over.
    oversized["padding"] = std::string(SpeakerBridge::maximumPacketBytes, 'x');
    EXPECT_EQ(refusal(oversized), "Speaker packet exceeds limit");
}

TEST_F(SpeakerBridgeTest, ALeaseThatLapsesWhileHandlingTakesNothing) {
    // The clock moves 3 s between the start and the write: the lease
    // (expiring at hostTime + 3) has lapsed by then.
    double reading = 50;
    // The first reading is 50 and the next 53. The 3 s between them bring the lease exactly to its
    // expiry, and that moment already counts as lapsed. The sample itself is valid, so the lease
    // is what keeps it out.
    const nlohmann::json reply = handle(sample(), [&] {
        const double value = reading;
        reading += 3;
        return value;
    });
    EXPECT_TRUE(reply["session"].is_null());
    EXPECT_FALSE(fs::exists(meetingFolder / SpeakerArtifacts::fileName));
}

// The derived epoch must be repeatable for the same inputs and differ between capture epochs, or
// samples of two captures could be taken for one sequence.
TEST(SpeakerBridgeEpoch, EachStreamOfEachCaptureHasItsOwnEpoch) {
    const std::string first = SpeakerBridge::sampleEpoch(Fixture::speakerEpoch, streamID);
    const std::string second = SpeakerBridge::sampleEpoch(Fixture::chatEpoch, streamID);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, SpeakerBridge::sampleEpoch(Fixture::speakerEpoch, streamID));
    for (const std::string& epoch : {first, second}) {
        // Checks the UUID layout: 32 lowercase hex digits and 4 hyphens make 36 characters. The
        // size is asserted first, as the loop judges characters by position.
        ASSERT_EQ(epoch.size(), 36u);
        for (std::size_t i = 0; i < epoch.size(); ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            const char c = epoch[i];
            EXPECT_TRUE(hyphen ? c == '-' : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) << epoch;
        }
    }
}

} // namespace
} // namespace mirvak
