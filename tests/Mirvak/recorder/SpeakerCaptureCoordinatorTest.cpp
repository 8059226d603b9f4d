// The speaker-capture lease: published for a joined, shown Meet tab of the
// recording under way, renewed with the same capture start, withdrawn by a
// new epoch, a paused manifest, speaker tags switched off and every stop;
// evidence found in a real inbox folder when the recording has none; and a
// Bridge folder that cannot be written.
#include "Mirvak/recorder/SpeakerCaptureCoordinator.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Status = SpeakerCaptureCoordinator::Status;

// Given to start as the recorded window. The window list of InboxEvidence has one entry with this
// id and one with another.
constexpr std::uint32_t recordedWindow = 0x600007;

// Evidence that meets every condition for a lease, so a test can change one property and see what
// that alone does. Two calls with different channels describe two tabs of the same meeting in the
// same browser window.
MeetingEvidence meetTab(const std::string& channel = "browser:chrome:tab-7") {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 7;
    target.title = "Meet - abc-defg-hij";
    target.tabActive = true;
    return MeetingEvidence(channel, MeetingProvider::meet, "abc-defg-hij", MeetingSignal::joined, "Weekly sync",
                           "meet-dom/2.1.1", "joined", target, Date::now());
}

// Runs the coordinator on a real manifest and a Bridge folder in a temporary place. Start and stop
// return futures, and a test waits for them before it looks at the statuses or the files.
class SpeakerLease : public testing::Test {
protected:
    SpeakerLease() {
        fs::create_directories(library());
        // The meeting starts at 100 while the clock stands at 500, so a lease that mixed up
        // hostStart and captureStart would show it.
        Meeting meeting("Weekly sync", 100, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::recording;
        folder = Archive(library()).create(meeting);
        meetingID = meeting.id();
    }

    fs::path library() const { return temporary.path() / "Library"; }
    fs::path bridge() const { return temporary.path() / "Bridge"; }

    std::unique_ptr<SpeakerCaptureCoordinator> make(SpeakerCaptureCoordinator::Windows windows = {},
                                                    SpeakerCaptureCoordinator::Now now = {}) {
        // Without a window function the coordinator sees no windows at all. An empty now is passed
        // on as it is.
        if (!windows) {
            windows = [] { return std::vector<CaptureWindowDescriptor>(); };
        }
        return std::make_unique<SpeakerCaptureCoordinator>(
            DetectionInbox(bridge()), [this] { return clock; },
            [this](Status status) {
                // The status may be reported from another thread than the one the test reads it
                // on.
                std::lock_guard lock(mutex);
                statuses.push_back(status);
            },
            std::move(windows), std::move(now));
    }

    // Needs at least one reported status, since back() on an empty vector is undefined; call it
    // after a start or stop has finished.
    Status lastStatus() {
        std::lock_guard lock(mutex);
        return statuses.back();
    }

    // Loads the lease through a store of its own, at the fixture's present clock, so the test sees
    // what is in the Bridge folder and not what the coordinator remembers.
    std::optional<SpeakerCaptureLease> stored() const { return SpeakerLeaseStore(DetectionInbox(bridge())).load(clock); }

    // Changes the manifest on disk only. The coordinator is not told and learns of it by reading
    // the manifest at the next start.
    void setState(SessionState state) {
        Meeting meeting = Archive::read(folder);
        meeting.state = state;
        Archive::save(meeting, folder);
    }

    TemporaryFolder temporary;
    fs::path folder;
    std::string meetingID;
    // Read by the coordinator through a callback that takes no lock, so the tests change it only
    // between finished calls.
    double clock = 500;
    std::mutex mutex;
    std::vector<Status> statuses;
};

TEST_F(SpeakerLease, AJoinedMeetTabIsPublishedAndRenewalsKeepTheCaptureStart) {
    auto coordinator = make();
    const Uuid generation = Uuid::random();
    coordinator->start(true, folder, generation, meetTab(), recordedWindow).get();
    EXPECT_EQ(lastStatus(), Status::ready);
    auto lease = stored();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->directory, folder);
    EXPECT_EQ(lease->meetingID, meetingID);
    EXPECT_EQ(lease->epoch, generation.text());
    EXPECT_EQ(lease->channelID, "browser:chrome:tab-7");
    EXPECT_EQ(lease->providerMeetingID, "abc-defg-hij");
    EXPECT_EQ(lease->browserWindowID, 7);
    EXPECT_EQ(lease->hostStart, 100);
    EXPECT_EQ(lease->captureStart, 500);
    // A lease lasts four seconds from its publication at 500.
    EXPECT_EQ(lease->expiresAt, 504);

    // Two seconds before the expiry and with the same generation, so this is a renewal: the expiry
    // moves to 502 + 4 = 506, and captureStart stays at 500.
    clock = 502;
    coordinator->start(true, folder, generation, meetTab(), recordedWindow).get();
    lease = stored();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->captureStart, 500);
    EXPECT_EQ(lease->renewedAt, 502);
    EXPECT_EQ(lease->expiresAt, 506);
    EXPECT_EQ(coordinator->lease().get(), lease);

    coordinator->stop().get();
    EXPECT_EQ(lastStatus(), Status::waiting);
    // Looks for the file itself, since the lease has to be deleted and not merely fail to load.
    EXPECT_FALSE(fs::exists(bridge() / "speaker-recording.json"));
    EXPECT_EQ(coordinator->lease().get(), std::nullopt);
}

TEST_F(SpeakerLease, ANewGenerationWithdrawsTheOldEpochBeforePublishingItsOwn) {
    auto coordinator = make();
    coordinator->start(true, folder, Uuid::random(), meetTab(), recordedWindow).get();
    const Uuid next = Uuid::random();
    // Past the first lease's expiry at 504. The folder and the tab stay the same, but the new
    // epoch begins its own capture at 510 instead of taking over 500.
    clock = 510;
    coordinator->start(true, folder, next, meetTab(), recordedWindow).get();
    const auto lease = stored();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->epoch, next.text());
    EXPECT_EQ(lease->captureStart, 510);
}

TEST_F(SpeakerLease, EvidenceThatDoesNotQualifyPublishesNothing) {
    // Columns: the row's name and how the evidence differs from a joined,
    // shown Meet tab.
    const std::vector<std::pair<const char*, std::function<void(MeetingEvidence&)>>> rows = {
        {"zoom", [](MeetingEvidence& evidence) { evidence.provider = MeetingProvider::zoom; }},
        {"teams", [](MeetingEvidence& evidence) { evidence.provider = MeetingProvider::teams; }},
        {"tab in the background", [](MeetingEvidence& evidence) { evidence.target.tabActive = false; }},
        {"only a candidate", [](MeetingEvidence& evidence) { evidence.signal = MeetingSignal::candidate; }},
        {"a native window", [](MeetingEvidence& evidence) { evidence.channelID = "native:us.zoom.xos:88"; }},
        {"no browser window", [](MeetingEvidence& evidence) { evidence.target.browserWindowID.reset(); }},
    };
    for (const auto& [name, change] : rows) {
        SCOPED_TRACE(name);
        // A new coordinator for each row, so that no lease is carried over. The Bridge folder can
        // be shared because no row may leave a lease file in it.
        auto coordinator = make();
        MeetingEvidence evidence = meetTab();
        change(evidence);
        coordinator->start(true, folder, Uuid::random(), evidence, recordedWindow).get();
        EXPECT_EQ(lastStatus(), Status::waiting);
        EXPECT_FALSE(fs::exists(bridge() / "speaker-recording.json"));
    }
}

TEST_F(SpeakerLease, SpeakerTagsOffOrAPausedManifestWithdrawTheLease) {
    auto coordinator = make();
    const Uuid generation = Uuid::random();
    coordinator->start(true, folder, generation, meetTab(), recordedWindow).get();
    coordinator->start(false, folder, generation, meetTab(), recordedWindow).get();
    EXPECT_EQ(lastStatus(), Status::disabled);
    EXPECT_FALSE(fs::exists(bridge() / "speaker-recording.json"));

    // Publishes the lease again. Without this the file would already be missing, and the paused
    // case would pass with nothing to withdraw.
    coordinator->start(true, folder, generation, meetTab(), recordedWindow).get();
    setState(SessionState::paused);
    // The arguments are those of the start before; only the manifest's state differs.
    coordinator->start(true, folder, generation, meetTab(), recordedWindow).get();
    EXPECT_EQ(lastStatus(), Status::waiting);
    EXPECT_FALSE(fs::exists(bridge() / "speaker-recording.json"));
}

TEST_F(SpeakerLease, ABridgeThatCannotBeWrittenIsUnavailableAndHoldsNoLease) {
    // A file where the Bridge folder belongs: no lease can be written there,
    // whoever runs the test.
    std::ofstream(bridge()) << "not a folder";
    auto coordinator = make();
    // The failed write comes back as a status; get() does not throw.
    coordinator->start(true, folder, Uuid::random(), meetTab(), recordedWindow).get();
    EXPECT_EQ(lastStatus(), Status::unavailable);
    EXPECT_EQ(coordinator->lease().get(), std::nullopt);
}

// --- Evidence from the inbox --------------------------------------------------------

class InboxEvidence : public SpeakerLease {
protected:
    // The recorded window as the window list shows it, and another window
    // of the same browser.
    static std::vector<CaptureWindowDescriptor> windows() {
        // Both windows belong to the same browser, so the application cannot tell them apart. The
        // recorded one carries the title of meetTab with the browser's name added.
        return {{recordedWindow, 4321, "com.google.Chrome", "Meet - abc-defg-hij - Google Chrome", {0, 0, 1280, 800}},
                {0x600099, 4321, "com.google.Chrome", "Inbox - Google Chrome", {40, 40, 1280, 800}}};
    }
    // Ages are measured from one wall-clock instant, which the coordinator
    // reads as its now too: on a loaded machine a second can pass between
    // the submission and the search, and turn a record of nineteen seconds
    // into one of twenty.
    void submit(MeetingEvidence evidence, double ageSeconds) {
        // A negative age puts the observation after the present: -30 gives a time thirty seconds
        // ahead.
        evidence.observedAt = Date{wallClock.secondsSince1970 - ageSeconds};
        DetectionInbox(bridge()).submit(evidence, wallClock, clock);
    }
    // Start gets no evidence, so a lease can only come from a record in the inbox. The file is
    // looked for while the coordinator still exists, because the result is computed before the
    // local is destroyed.
    bool published() {
        auto coordinator = make(&InboxEvidence::windows, [this] { return wallClock; });
        coordinator->start(true, folder, Uuid::random(), std::nullopt, recordedWindow).get();
        return fs::exists(bridge() / "speaker-recording.json");
    }

    const Date wallClock = Date::now();
};

TEST_F(InboxEvidence, OneFreshRecordOfTheRecordedWindowIsTheEvidence) {
    // Columns: the row's name, the records submitted (evidence and age in
    // seconds), and whether a lease is published.
    struct Row {
        const char* name;
        std::vector<std::pair<MeetingEvidence, double>> records;
        bool published;
    };
    // Keeps the meeting code and browser window of meetTab, but has the title of the other listed
    // window, which is not being recorded.
    MeetingEvidence otherTab = meetTab("browser:chrome:tab-9");
    otherTab.target.title = "Inbox";
    // Differs from meetTab in its channel only. Both records fit the recorded window equally well,
    // so neither is chosen.
    MeetingEvidence secondMeet = meetTab("browser:chrome:tab-8");
    // Has the same channel as meetTab. In its row it is two seconds old and the joined record
    // three, so the newer one decides although the older is still fresh.
    MeetingEvidence left = meetTab();
    left.signal = MeetingSignal::left;
    // The two rows at nineteen and twenty seconds fix the limit: an age must be below twenty.
    const std::vector<Row> rows = {
        {"fresh", {{meetTab(), 2}}, true},
        {"nineteen seconds", {{meetTab(), 19}}, true},
        {"twenty seconds", {{meetTab(), 20}}, false},
        {"from the future", {{meetTab(), -30}}, false},
        {"another window's tab", {{otherTab, 2}}, false},
        {"two candidates", {{meetTab(), 2}, {secondMeet, 2}}, false},
        {"newest record of the channel left", {{meetTab(), 3}, {left, 2}}, false},
        {"none", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the records and the lease of the row before. Otherwise the lease from the
        // nineteen-second row would make the twenty-second row look published.
        fs::remove_all(bridge());
        for (const auto& [evidence, age] : row.records) {
            submit(evidence, age);
            clock += 0.001; // ids sort by receipt
        }
        EXPECT_EQ(published(), row.published);
    }
}

} // namespace
} // namespace mirvak::test
