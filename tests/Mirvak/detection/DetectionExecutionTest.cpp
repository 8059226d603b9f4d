// The action loop against a recorder that completes each operation when the
// test says: one operation at a time, a start that becomes a resume, the
// bounded window retries on the coordinator's clock, a recorder that goes
// away, the meeting folder of an occurrence and the journal lines of a
// start.
#include "tests/Mirvak/detection/DetectionFixture.h"

#include "Mirvak/detection/DetectionTargetChanged.h"
#include "Mirvak/detection/DetectionWindowUnavailable.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

std::exception_ptr windowUnavailable() { return std::make_exception_ptr(DetectionWindowUnavailable()); }

class DetectionExecutionTest : public DetectionFixture {
protected:
    void SetUp() override {
        makeAutomatic();
        coordinator->start();
    }
    // Joined evidence of `meetingID`, then the start it causes, waiting.
    void joinAndAwaitStart(const std::string& meetingID = "abc-defg-hij") {
        const std::size_t before = recorder->calls.size();
        coordinator->receive(meetTab(MeetingSignal::joined, wallClock, meetingID), 0);
        ASSERT_TRUE(serveUntil([&] { return recorder->calls.size() > before; }));
        ASSERT_EQ(recorder->calls.back().kind, "start");
    }
    // Ticks through `seconds` of the coordinator's clock, a second at a time.
    void tickUntil(double seconds) {
        const double end = clock + seconds;
        while (clock + 1e-9 < end) {
            clock = std::min(clock + 1, end);
            coordinator->tick();
        }
    }
};

TEST_F(DetectionExecutionTest, TheErrorsTellWhatHappened) {
    EXPECT_EQ(DetectionWindowUnavailable().description(),
              "Meeting detected, but its capture window is not yet unambiguous. Keep the meeting tab active, then "
              "retry.");
    EXPECT_EQ(DetectionTargetChanged().description(),
              "Meeting window changed during capture preparation; resolving the current window again.");
}

TEST_F(DetectionExecutionTest, ASecondStartWaitsForTheFirstAndThenResumesTheRecording) {
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    EXPECT_TRUE(coordinator->isExecuting());
    // While the first start runs, a report of a failed capture and the
    // user's retry queue a second start of the same occurrence.
    coordinator->captureFailed(id, "Capture worker exited");
    coordinator->retryCapture();
    ASSERT_EQ(coordinator->pending().size(), 1u);
    serve();
    EXPECT_EQ(recorder->calls.size(), 1u); // one operation at a time

    recorder->finish();
    ASSERT_TRUE(serveUntil([&] { return recorder->calls.size() == 2; }));
    EXPECT_EQ(recorder->calls[1].kind, "resume");
    EXPECT_EQ(recorder->calls[1].id, id);
    recorder->finish();
    serve();
    EXPECT_FALSE(coordinator->isExecuting());
    EXPECT_TRUE(coordinator->pending().empty());
}

TEST_F(DetectionExecutionTest, FourWindowFailuresGiveThreeRetriesEachThreeSecondsAfterItsFailure) {
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    for (int failure = 1; failure <= 4; ++failure) {
        SCOPED_TRACE(failure);
        const double failedAt = clock;
        recorder->finish(failure % 2 ? windowUnavailable() : std::make_exception_ptr(DetectionTargetChanged()));
        EXPECT_EQ(coordinator->retryOccurrenceID(), id);
        EXPECT_EQ(coordinator->windowRetries(), std::min(failure, 3));
        EXPECT_EQ(coordinator->active()->phase, DetectionPhase::degraded);
        if (failure == 4) {
            EXPECT_EQ(coordinator->retryDeadline(), std::nullopt);
            break;
        }
        ASSERT_EQ(coordinator->retryDeadline(), failedAt + 3.0);
        const std::size_t calls = recorder->calls.size();
        tickUntil(2.5);
        serve();
        EXPECT_EQ(recorder->calls.size(), calls);
        tickUntil(0.5);
        EXPECT_EQ(coordinator->retryDeadline(), std::nullopt);
        ASSERT_TRUE(serveUntil([&] { return recorder->calls.size() == calls + 1; }));
        EXPECT_EQ(recorder->calls.back().kind, "start");
    }
    tickUntil(10);
    serve();
    EXPECT_EQ(recorder->kinds(), (std::vector<std::string>{"start", "start", "start", "start"}));
    const auto failures = details("capture_failed");
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0],
              "Meeting detected, but its capture window is not yet unambiguous. Keep the meeting tab active, then "
              "retry.");
    EXPECT_EQ(failures[1], "Meeting window changed during capture preparation; resolving the current window again.");
}

TEST_F(DetectionExecutionTest, AnotherOccurrencesFailureStartsTheCountAgain) {
    joinAndAwaitStart("aaa-aaaa-aaa");
    const std::string first = coordinator->active()->id;
    recorder->finish(windowUnavailable());
    tickUntil(3);
    ASSERT_TRUE(serveUntil([&] { return recorder->waiting.size() == 1; }));
    recorder->finish(windowUnavailable());
    EXPECT_EQ(coordinator->windowRetries(), 2);

    // The meeting is left; the stop fails, which neither retries nor
    // resets the count of the same occurrence.
    coordinator->receive(meetTab(MeetingSignal::left, wallClock, "aaa-aaaa-aaa"), 0);
    ASSERT_TRUE(serveUntil([&] { return recorder->waiting.size() == 1; }));
    ASSERT_EQ(recorder->waiting[0].kind, "stop");
    recorder->finish(std::make_exception_ptr(DetectionInputError::invalid("Capture worker did not stop; automatic "
                                                                          "transition is blocked")));
    EXPECT_EQ(coordinator->windowRetries(), 2);
    EXPECT_EQ(coordinator->retryOccurrenceID(), first);
    EXPECT_FALSE(coordinator->active()); // taken as a stop

    joinAndAwaitStart("bbb-bbbb-bbb");
    const std::string second = coordinator->active()->id;
    EXPECT_NE(second, first);
    recorder->finish(windowUnavailable());
    EXPECT_EQ(coordinator->retryOccurrenceID(), second);
    EXPECT_EQ(coordinator->windowRetries(), 1);
}

TEST_F(DetectionExecutionTest, ARecorderThatIsGoneTakesTheQueuedActionsWithIt) {
    // Queued without serving: a start, the user's stop and the release
    // of leaving automatic mode.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 0);
    coordinator->userStopped();
    DetectionPreferences monitor = coordinator->preferences();
    monitor.mode = DetectionMode::monitor;
    coordinator->updatePreferences(monitor);
    ASSERT_EQ(coordinator->pending().size(), 3u);
    EXPECT_TRUE(coordinator->isExecuting());

    std::weak_ptr<ScriptedRecording> gone = recorder;
    recorder.reset();
    ASSERT_TRUE(gone.expired());
    ASSERT_TRUE(serveUntil([&] { return !coordinator->isExecuting(); }));
    EXPECT_TRUE(coordinator->pending().empty());
}

TEST_F(DetectionExecutionTest, APauseOfAnOccurrenceNoLongerActiveIsDropped) {
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    recorder->finish();
    coordinator->captureStarted(id);
    // The tab goes to the background: a pause, which the worker's exit
    // overtakes before the loop takes it.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock, "abc-defg-hij", false), 0);
    ASSERT_EQ(coordinator->pending().size(), 1u);
    coordinator->captureStopped(id);
    EXPECT_FALSE(coordinator->active());
    ASSERT_TRUE(serveUntil([&] { return !coordinator->isExecuting(); }));
    EXPECT_EQ(recorder->kinds(), std::vector<std::string>{"start"});
}

TEST_F(DetectionExecutionTest, TheUsersStopOfARecordingReachesTheRecorderAsAStop) {
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    recorder->finish();
    coordinator->captureStarted(id);
    coordinator->userStopped();
    ASSERT_TRUE(serveUntil([&] { return recorder->waiting.size() == 1; }));
    EXPECT_EQ(recorder->waiting[0].kind, "stop");
    EXPECT_EQ(recorder->waiting[0].reason, "Stopped by user; this occurrence is suppressed");
    recorder->finish();
    serve();
    EXPECT_FALSE(coordinator->active());
    EXPECT_EQ(coordinator->suppressedKeys(), std::set<std::string>{"meet:abc-defg-hij"});
    EXPECT_EQ(recorder->detectionID, std::nullopt);
}

TEST_F(DetectionExecutionTest, TheMeetingFolderIsTheRecordersWhileItRecordsTheOccurrence) {
    fs::create_directories(recorder->folder);
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    recorder->finish();
    EXPECT_EQ(coordinator->sessionDirectories().at(id), recorder->folder);
    EXPECT_EQ(coordinator->meetingFolder(id), recorder->folder);

    recorder->directory = folder.path() / "Later";
    EXPECT_EQ(coordinator->meetingFolder(id), folder.path() / "Later");
    recorder->directory.reset();
    EXPECT_EQ(coordinator->meetingFolder(id), std::nullopt);
    // Once the recorder records something else, the folder of the start.
    recorder->detectionID = "another";
    EXPECT_EQ(coordinator->meetingFolder(id), recorder->folder);
    EXPECT_EQ(coordinator->meetingFolder("unknown"), std::nullopt);
    // Nor once that folder is gone.
    removeJournalledFolder(recorder->folder);
    EXPECT_EQ(coordinator->meetingFolder(id), std::nullopt);
}

// A start its worker refused leaves no meeting folder: the failure that
// follows goes to the day's file alone, is no journal problem, and makes
// no folder again.
TEST_F(DetectionExecutionTest, TheFailureOfAStartWhoseFolderIsGoneGoesToTheDayAlone) {
    // What the journal reports, once the writes queued so far are done.
    drainJournal();
    std::vector<std::string> problems;
    std::mutex problemsMutex;
    coordinator->journal()->failure = [&](const std::string& message) {
        const std::lock_guard lock(problemsMutex);
        problems.push_back(message);
    };
    fs::create_directories(recorder->folder);
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    recorder->finish();
    drainJournal();
    ASSERT_TRUE(fs::exists(recorder->folder / DetectionJournal::meetingFileName));
    removeJournalledFolder(recorder->folder);
    // The recorder no longer records the occurrence when it reports.
    recorder->detectionID.reset();
    recorder->directory.reset();
    coordinator->captureFailed(id, "At least 1 GB free is required to start.");
    drainJournal();
    serve();
    EXPECT_FALSE(fs::exists(recorder->folder));
    EXPECT_EQ(problems, std::vector<std::string>{});
    const std::string daily = readFile(journalRoot() / DetectionJournal::dailyFileName(wallClock));
    EXPECT_NE(daily.find("At least 1 GB free is required to start."), std::string::npos);
}

TEST_F(DetectionExecutionTest, AStartWritesOneCaptureRequestedLineToTheDayAndToTheMeeting) {
    fs::create_directories(recorder->folder);
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    recorder->finish();
    coordinator->captureStarted(id);
    drainJournal();
    const auto requested = [](const fs::path& file) {
        std::vector<nlohmann::json> found;
        const std::string text = readFile(file);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const nlohmann::json event = json::parse(text.substr(start, end - start));
            if (event.at("kind") == "capture_requested") {
                found.push_back(event);
            }
            start = end + 1;
        }
        return found;
    };
    const auto daily = requested(journalRoot() / DetectionJournal::dailyFileName(wallClock));
    ASSERT_EQ(daily.size(), 1u);
    EXPECT_EQ(daily[0]["detail"], "Automatic capture requested");
    EXPECT_EQ(daily[0]["occurrenceID"], id);
    EXPECT_EQ(daily[0]["evidence"]["meetingID"], "abc-defg-hij");
    EXPECT_EQ(requested(recorder->folder / "detection-events.jsonl").size(), 1u);
    // Not among the recent events, which hold the detector's own.
    EXPECT_TRUE(details("capture_requested").empty());
    const std::string meetingLines = readFile(recorder->folder / "detection-events.jsonl");
    EXPECT_NE(meetingLines.find(R"("kind":"capture_started")"), std::string::npos);
}

TEST_F(DetectionExecutionTest, AStopAfterWhichTheOccurrenceIsGoneTellsTheDetectorNothing) {
    joinAndAwaitStart();
    const std::string id = coordinator->active()->id;
    recorder->finish();
    coordinator->captureStarted(id);
    coordinator->receive(meetTab(MeetingSignal::left, wallClock), 0);
    ASSERT_TRUE(serveUntil([&] { return recorder->waiting.size() == 1; }));
    // Meanwhile the worker's exit was reported.
    coordinator->captureStopped(id);
    EXPECT_FALSE(coordinator->active());
    recorder->finish();
    serve();
    EXPECT_EQ(details("finalized").size(), 1u);
}

} // namespace
} // namespace mirvak::test
