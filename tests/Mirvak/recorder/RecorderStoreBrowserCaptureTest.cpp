// The recorder's trigger of the browser captures, with a fake worker in a
// real child process: the worker's start and each health report start or
// renew speaker and chat capture; speaker tags follow "speakers.enabled",
// chat capture does not; a stop withdraws both.
#include "tests/Mirvak/recorder/WorkerFixture.h"

#include "Mirvak/recorder/SpeakerCaptureCoordinator.h"
#include "MirvakCore/platform/UserDefaults.h"

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

MeetingEvidence meetTab() {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 7;
    target.title = "Meet - abc-defg-hij";
    target.tabActive = true;
    return MeetingEvidence("browser:chrome:tab-7", MeetingProvider::meet, "abc-defg-hij", MeetingSignal::joined,
                           "Weekly sync", "meet-dom/2.1.1", "joined", target, Date::now());
}

class BrowserCapture : public WorkerFixture {
protected:
    fs::path leaseFile() const { return folder.path() / "support" / "Detection" / "Bridge" / "speaker-recording.json"; }
    // Waits until the speaker coordinator has run what was posted so far.
    static void settle(RecorderStore& store) { store.speakerCapture().lease().get(); }
};

TEST_F(BrowserCapture, TheWorkersStartAndHealthDriveBothCapturesAndAStopEndsThem) {
    behave("started");
    auto store = makeWorkerStore();
    detection->scripted = DetectionOccurrence("occurrence-1", meetTab(), DetectionPhase::recording);
    store->setCurrentDetectionID("occurrence-1");
    store->setWindowID(0x600007);
    const fs::path meeting = addRecordingMeeting();
    launch(*store, meeting);
    ASSERT_TRUE(serveUntil([&] { return !chat->starts.empty(); }));
    EXPECT_EQ(chat->starts.back().directory, meeting);
    EXPECT_EQ(chat->starts.back().generation, store->workerGeneration());
    ASSERT_TRUE(chat->starts.back().evidence);
    EXPECT_EQ(chat->starts.back().evidence->channelID, "browser:chrome:tab-7");
    EXPECT_EQ(chat->starts.back().windowID, 0x600007u);
    settle(*store);
    EXPECT_TRUE(fs::exists(leaseFile()));

    // Speaker tags off: the next health report withdraws the lease; chat
    // capture goes on.
    defaults->setBoolean("speakers.enabled", false);
    store->handleWorkerMessage(WorkerMessage("health", std::nullopt, std::vector<TrackHealth>{}),
                               store->workerGeneration());
    EXPECT_EQ(chat->starts.size(), 2u);
    settle(*store);
    EXPECT_FALSE(fs::exists(leaseFile()));

    const int stopsBefore = chat->stops;
    store->requestStop(false, "user");
    EXPECT_GT(chat->stops, stopsBefore);
    ASSERT_TRUE(waitForExit(*store));
}

TEST_F(BrowserCapture, NothingStartsWithoutAWindowOrBeforeTheWorkerStartedAndAMissingWindowIsJournaled) {
    behave("");
    auto store = makeWorkerStore();
    const fs::path meeting = addRecordingMeeting();
    store->setWindowID(0x600007);
    launch(*store, meeting);
    store->handleWorkerMessage(WorkerMessage("health", std::nullopt, std::vector<TrackHealth>{}),
                               store->workerGeneration());
    EXPECT_TRUE(chat->starts.empty()); // no "started" yet

    store->handleWorkerMessage(WorkerMessage("started"), store->workerGeneration());
    EXPECT_EQ(chat->starts.size(), 1u);
    EXPECT_TRUE(entries(meeting, "chat_capture").empty());
    // Without a window no chat is read, and the meeting's journal says so
    // once for the worker.
    store->setWindowID(std::nullopt);
    for (int report = 0; report < 2; ++report) {
        store->handleWorkerMessage(WorkerMessage("health", std::nullopt, std::vector<TrackHealth>{}),
                                   store->workerGeneration());
    }
    EXPECT_EQ(chat->starts.size(), 1u);
    const auto journaled = entries(meeting, "chat_capture");
    ASSERT_EQ(journaled.size(), 1u);
    EXPECT_EQ(journaled[0]["fields"]["status"], "waiting");
    EXPECT_EQ(journaled[0]["fields"]["detail"], "No window is recorded, so no meeting application's chat is read.");
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
}

} // namespace
} // namespace mirvak::test
