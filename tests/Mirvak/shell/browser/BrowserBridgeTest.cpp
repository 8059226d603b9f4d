// The native-messaging host end to end: Debian's chromium, headless, runs
// the test extension (tests/browser-extension), which connects to the host
// that the real `Mirvak --install-browser-bridge chromium` installed and
// relays the commands of this test's HTTP server to it. Each test has its
// own home, XDG folders, session bus and browser.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/shell/browser/SignalCounter.h"
#include "tests/support/BrowserExtensionDriver.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::CommandServer;
using test::extensionID;
using test::packet;

const nlohmann::json ping = {{"kind", "ping"}, {"schemaVersion", 1}, {"extensionVersion", "2.1.1"}};

// Without messages this is a mere probe that asks for the session. With messages it also carries
// an epoch, written as a placeholder so that callers need not pass the real one. Each call draws a
// new requestID, so two requests with the same messages still differ.
nlohmann::json chatRequest(const nlohmann::json& messages = nullptr) {
    nlohmann::json value = {
        {"kind", "chat"}, {"schemaVersion", 1}, {"requestID", Uuid::random().text()}, {"packet", packet()}};
    if (!messages.is_null()) {
        value["epoch"] = "$epoch";
        value["messages"] = messages;
    }
    return value;
}

nlohmann::json speakerRequest() {
    return {{"kind", "speaker"}, {"schemaVersion", 1}, {"requestID", Uuid::random().text()}, {"packet", packet()}};
}

std::size_t lineCount(const fs::path& file) {
    // Counts newline characters, so a last line that was not finished with one is left out: three
    // means three complete lines.
    const std::string text = test::readFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

mode_t permissions(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type and the set-id and sticky bits. If stat fails, the status is
    // still zeroed, so the result is 0 after the recorded failure.
    return status.st_mode & 0777;
}

class BrowserBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment_ = ChildProcess::currentEnvironment();
        // The variable is removed so that the installer and the browser, and what the browser
        // starts in turn, do not inherit the mark of a test run.
        environment_.erase("MIRVAK_RUNNING_TESTS");
        environment_["HOME"] = (temporary.path() / "home").string();
        environment_["XDG_CONFIG_HOME"] = config.string();
        environment_["XDG_DATA_HOME"] = data.string();
        environment_["XDG_CACHE_HOME"] = (temporary.path() / "cache").string();
        environment_["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        fs::create_directories(config / "Mirvak");
        // The test extension's own id, beside the product's.
        test::writeFile(config / "Mirvak" / "defaults.json",
                        nlohmann::json{{"detection.extraBrowserExtensionIDs", {extensionID()}}}.dump());

        // The defaults file must be in place before the installer runs, so that the extra
        // extension id is already there to be read. If the installer fails, the assertion ends
        // SetUp and chromium stays null.
        ChildProcess::Options installer;
        installer.executable = MIRVAK_EXECUTABLE;
        installer.arguments = {"--install-browser-bridge", "chromium"};
        installer.environment = environment_;
        const auto installed = ChildProcess::run(installer);
        ASSERT_EQ(installed.status.code, 0) << installed.standardError;

        // The counter listens before the browser exists, so that not even the first signal of the
        // host is missed.
        broadcasts = std::make_unique<test::SignalCounter>(bus.connect("watcher"));

        chromium = test::startChromium(server, config / "chromium", temporary.path() / "chromium.log", environment_);
    }

    void TearDown() override {
        // TearDown also runs after SetUp has failed, when there may be no browser to stop.
        if (chromium) {
            chromium->terminate();
            // Waiting makes sure that the process is gone before its log is read and its folders
            // are removed.
            chromium->wait();
        }
        if (HasFailure()) {
            std::cerr << "chromium's log:\n"
                      << test::readFile(temporary.path() / "chromium.log");
        }
    }

    // Opens the folder that the host reaches through XDG_DATA_HOME. The state lives in its files,
    // so a new object for each call sees what the host has written since.
    DetectionInbox inbox() const { return DetectionInbox(data / "Mirvak" / "Detection" / "Bridge"); }

    // Waits for at least this many signals; a test that needs the exact number compares the count
    // afterwards.
    bool signalsReach(int count) {
        return test::processEventsUntil([&] { return broadcasts->count() >= count; });
    }

    // Declared first because the two paths below are built from it. Members are destroyed in
    // reverse order, so the folder also outlasts the bus, the server and the browser.
    test::TemporaryFolder temporary;
    fs::path config = temporary.path() / "config";
    fs::path data = temporary.path() / "data";
    test::PrivateBus bus;
    CommandServer server;
    std::unique_ptr<test::SignalCounter> broadcasts;
    std::unique_ptr<ChildProcess> chromium;

private:
    std::map<std::string, std::string> environment_;
};

TEST(BrowserExtension, ItsIdFollowsFromItsKey) {
    // The id chromium gave the unpacked extension loaded from this folder.
    EXPECT_EQ(extensionID(), "cejeameemndimbpecalmpndjebghkjfh");
}

TEST_F(BrowserBridgeTest, HandshakeStoresThePresenceAndSignals) {
    const nlohmann::json answer = server.exchange(ping);
    // appRunning is false because nothing on this test's private bus owns the application's
    // service name.
    EXPECT_EQ(answer["reply"], (nlohmann::json{{"ok", true},
                                               {"kind", "ack"},
                                               {"schemaVersion", 1},
                                               {"extensionVersion", "2.1.1"},
                                               {"appRunning", false},
                                               {"speakerSchemaVersion", 1},
                                               {"chatSchemaVersion", 1}}));
    // Only the owner may read or write the presence file.
    EXPECT_EQ(permissions(inbox().presenceURL("chromium")), 0600u);
    EXPECT_TRUE(signalsReach(1));
    EXPECT_EQ(broadcasts->count(), 1);
}

TEST_F(BrowserBridgeTest, PacketsOfTheRealTabAreStoredAndStaleOnesRefused) {
    const nlohmann::json stored = server.exchange(packet());
    EXPECT_EQ(stored["reply"], (nlohmann::json{{"ok", true}, {"appRunning", false}}));
    const auto records = inbox().pending(Date::now(), false);
    ASSERT_EQ(records.size(), 1u);
    const MeetingEvidence& evidence = records[0].evidence;
    // Built from the profile and tab that come back beside the reply: profile p and tab 7 would
    // give "browser:chromium:p:7".
    EXPECT_EQ(evidence.channelID, "browser:chromium:" + stored["profile"].get<std::string>() + ":" +
                                      std::to_string(stored["tab"].get<std::int64_t>()));
    EXPECT_EQ(evidence.target.browserWindowID, stored["window"].get<std::int64_t>());
    EXPECT_EQ(evidence.target.bounds->width, stored["bounds"]["width"].get<double>());
    EXPECT_EQ(evidence.title, "Meet - abc-defg-hij");
    // A default-constructed directory_iterator is the end, so the distance is the number of files:
    // one snapshot for one packet.
    EXPECT_EQ(std::distance(fs::directory_iterator(inbox().root() / "snapshots"), fs::directory_iterator()), 1);
    EXPECT_TRUE(signalsReach(1));

    const nlohmann::json stale = server.exchange(packet(120));
    EXPECT_EQ(stale["reply"],
              (nlohmann::json{{"ok", false}, {"error", "Malformed, stale or unsupported meeting observation"}}));
    // A refused packet must not end the connection: the host still answers a ping. That ping
    // signals as in the handshake test, which accounts for the second signal, while the pending
    // list keeps its single record.
    EXPECT_EQ(server.exchange(ping)["reply"]["kind"], "ack");
    EXPECT_TRUE(signalsReach(2));
    EXPECT_EQ(inbox().pending(Date::now(), false).size(), 1u);
}

TEST_F(BrowserBridgeTest, WithoutTheApplicationChatAndSpeakerGetIdleReplies) {
    // A lease the host would refuse to read: reading it would fail the
    // request instead of answering it idle.
    inbox().prepare();
    // The target of both links is not created anywhere in this test, and the lease names are taken
    // by links instead of regular files.
    fs::create_symlink(temporary.path() / "elsewhere", inbox().root() / "chat-recording.json");
    fs::create_symlink(temporary.path() / "elsewhere", inbox().root() / "speaker-recording.json");

    const nlohmann::json chat = server.exchange(chatRequest())["reply"];
    EXPECT_EQ(chat["ok"], true);
    EXPECT_EQ(chat["kind"], "chatAck");
    // The reply must contain the key with an explicit null, because reading a missing key of a
    // const json object is not allowed.
    EXPECT_TRUE(chat["session"].is_null());
    EXPECT_EQ(chat["accepted"], 0);
    const nlohmann::json speaker = server.exchange(speakerRequest())["reply"];
    EXPECT_EQ(speaker["ok"], true);
    EXPECT_EQ(speaker["kind"], "speakerAck");
    EXPECT_TRUE(speaker["session"].is_null());
}

TEST_F(BrowserBridgeTest, WhileTheApplicationRecordsChatAndSpeakersReachTheMeeting) {
    QDBusConnection application = bus.connect("application");
    // Owning this name is what makes the host see the application as running. The connection has
    // to stay open until the end of the test.
    ASSERT_TRUE(application.registerService(QStringLiteral("local.mirvak.Recorder")));

    // Learn the tab and window the extension reports.
    const nlohmann::json context = server.exchange(ping);
    ASSERT_EQ(context["reply"]["appRunning"], true);
    // The leases below must name the same channel and window that the extension reports, so these
    // are learned from a ping instead of being fixed.
    const std::string channel = "browser:chromium:" + context["profile"].get<std::string>() + ":" +
                                std::to_string(context["tab"].get<std::int64_t>());
    const std::int64_t window = context["window"].get<std::int64_t>();

    const fs::path folder = temporary.path() / "Library" / "2026" / "meeting";
    fs::create_directories(folder);
    // The meeting began 60 before the present host time, so chat rows that are 100 milliseconds
    // old fall well inside it.
    Meeting meeting("Standup", hostUptime() - 60, {});
    Archive::save(meeting, folder);
    const std::string chatEpoch = Uuid::random().text();
    const std::string speakerEpoch = Uuid::random().text();
    // Renewed before every request, as the application renews its leases.
    const auto renew = [&] {
        // Both leases share one reading of the clock. At an uptime of 1000 the meeting starts at
        // 940, the last argument is 941 and the lease runs from 1000 to 1005, which is why a slow
        // exchange needs a fresh one.
        const double now = hostUptime();
        ChatLeaseStore(inbox()).publish(ChatCaptureLease(folder, meeting.id(), chatEpoch, MeetingProvider::meet,
                                                         channel, "abc-defg-hij", window, meeting.hostStart, now,
                                                         now + 5, meeting.hostStart + 1));
        SpeakerLeaseStore(inbox()).publish(SpeakerCaptureLease(folder, meeting.id(), speakerEpoch, channel,
                                                               "abc-defg-hij", window, meeting.hostStart, now,
                                                               now + 5, meeting.hostStart + 1));
    };

    renew();
    const nlohmann::json probe = server.exchange(chatRequest())["reply"];
    // A live lease turns the idle null into a session that carries the epoch of the lease.
    EXPECT_EQ(probe["session"], (nlohmann::json{{"epoch", chatEpoch}}));

    nlohmann::json three = nlohmann::json::array();
    for (const char* text : {"hello", "can you hear me", "yes"}) {
        three.push_back({{"key", std::string("row ") + text},
                         {"author", "Ann"},
                         {"text", text},
                         {"ageMilliseconds", 100},
                         {"backfilled", false}});
    }
    renew();
    EXPECT_EQ(server.exchange(chatRequest(three))["reply"]["accepted"], 3);
    const fs::path chatFile = folder / ChatArtifacts::filename;
    EXPECT_EQ(lineCount(chatFile), 3u);
    EXPECT_EQ(permissions(chatFile), 0600u);
    renew();
    // The same three rows again, under a new requestID: none is accepted, so repeats are
    // recognised by the rows and not by the request.
    EXPECT_EQ(server.exchange(chatRequest(three))["reply"]["accepted"], 0);

    renew();
    const nlohmann::json speakerProbe = server.exchange(speakerRequest())["reply"];
    EXPECT_EQ(speakerProbe["session"], (nlohmann::json{{"meetingID", meeting.id()},
                                                       {"epoch", speakerEpoch},
                                                       {"hostStart", meeting.hostStart}}));
    // Starts from a bare speaker probe and adds what turns it into a sample. The epoch and the
    // host time are placeholders again, and the sequence begins at 1 in a new stream.
    nlohmann::json sample = speakerRequest();
    sample["epoch"] = "$epoch";
    sample["streamID"] = Uuid::random().text();
    sample["sequence"] = 1;
    sample["sampleHostTime"] = "$hostTime";
    sample["uncertainty"] = 0.1;
    sample["state"] = "available";
    sample["participants"] = {{{"id", "p1"}, {"displayName", "Ann"}, {"isSelf", true}}};
    renew();
    const nlohmann::json stored = server.exchange(sample)["reply"];
    EXPECT_EQ(stored["ok"], true) << stored;
    EXPECT_FALSE(stored["session"].is_null()) << stored;
    EXPECT_EQ(lineCount(folder / SpeakerArtifacts::fileName), 1u);

    // The pause reaches the host only through the saved meeting. The leases are renewed once more,
    // so the refusal below comes from the meeting's state and not from an expired lease.
    meeting.state = SessionState::paused;
    Archive::save(meeting, folder);
    renew();
    const nlohmann::json paused =
        server.exchange(chatRequest(nlohmann::json::array({{{"key", "later"},
                                                            {"text", "after the pause"},
                                                            {"ageMilliseconds", 0},
                                                            {"backfilled", false}}})))["reply"];
    EXPECT_TRUE(paused["session"].is_null());
    EXPECT_EQ(paused["accepted"], 0);
    // Still the three rows from before the pause; the later one was not written.
    EXPECT_EQ(lineCount(chatFile), 3u);
}

} // namespace
} // namespace mirvak
