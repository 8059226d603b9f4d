// The recorder with the real capture worker (`Mirvak --capture-worker`) on
// the test display and sound server, recording a real window that plays a
// tone: start, pause, resume as a new capture epoch, stop, a paused
// recording stopped by the recorder alone, and a worker killed mid-recording.

#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/FileContents.h"
#include "tests/Mirvak/recorder/capture/RecorderCaptureFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Counts matches that do not overlap, because the search goes on after the end of the last one:
// "aa" occurs once in "aaa". The part must not be empty, or the search would never move forward.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class RecorderCapture : public RecorderCaptureFixture {
protected:
    // The order matters: choosing the window reads both the window and the store, and the listener
    // is connected before that so that the history covers the choice too.
    RecorderCapture() {
        showWindow(640, 360);
        makeStore();
        QObject::connect(store.get(), &RecorderStore::changed, [this] {
            // The signal also fires for changes that leave the phase alone, so a phase is added
            // only when it differs from the last one noted.
            if (phases.empty() || phases.back() != store->phase()) {
                phases.push_back(store->phase());
            }
        });
        chooseWindow();
    }

    // Looks at the current phase between passes of the event loop, so a short phase can go by
    // unseen. Use the phase history to check for those.
    bool waitForPhase(const std::string& phase) {
        return serveUntil([&] { return store->phase() == phase; });
    }
    // The store holds a process for as long as a worker is attached, so null is the sign that the
    // exit has been dealt with.
    bool waitForExit() {
        return serveUntil([&] { return store->process() == nullptr; });
    }
    // Pauses and waits until the pause is complete.
    void pause() {
        // True asks for a pause and false for the end of the recording. The phase changes within
        // the call, which is why it is checked before any event is served.
        store->stop(true);
        EXPECT_EQ(store->phase(), "Pausing");
        EXPECT_TRUE(waitForExit());
        EXPECT_TRUE(store->isPaused()) << problemText();
        EXPECT_EQ(store->phase(), "Paused");
    }

    std::vector<std::string> phases;
};

// Follows one meeting through two capture epochs. Values taken from the first (its request, its
// segments and their end) are kept to compare with the second.
TEST_F(RecorderCapture, StartPauseResumeStop) {
    const fs::path folder = startRecording();
    ASSERT_FALSE(folder.empty());
    // A superset, so further phases may appear in the history without failing the test.
    EXPECT_THAT(phases, testing::IsSupersetOf({"Starting capture", "Recording · verifying", "Recording"}));
    const auto verifying = std::find(phases.begin(), phases.end(), "Recording · verifying");
    EXPECT_LT(std::find(phases.begin(), phases.end(), "Starting capture"), verifying);

    // The request as written, with this run's folder and window put back
    // to placeholders.
    const std::string requestText = readFile(folder / "capture-request.json");
    const auto parsed = json::parse(requestText);
    // The placeholders go into a copy. The parsed request stays as written, for the folder and
    // window checks below and the quality check after the resume.
    nlohmann::json comparable = parsed;
    comparable["directory"] = "<folder>";
    comparable["windowID"] = "<window>";
    EXPECT_EQ(comparable, json::parse(readFile(fs::path(MIRVAK_SOURCE_DIR) / "tests/Mirvak/recorder/capture/capture-request.json")))
        << requestText;
    EXPECT_EQ(CaptureRequest::fromJSON(parsed).directory, folder);
    EXPECT_EQ(parsed["windowID"], window->windowID());

    const auto requested = recorderEntries(folder, "worker_launch_requested");
    const auto launched = recorderEntries(folder, "worker_launched");
    ASSERT_EQ(requested.size(), 1u);
    ASSERT_EQ(launched.size(), 1u);
    // The process ID exists only once the worker runs, so the request entry lacks it. The shared
    // generation ties the two entries to one launch.
    EXPECT_FALSE(requested[0]["fields"].contains("workerPID"));
    EXPECT_TRUE(launched[0]["fields"].contains("workerPID"));
    EXPECT_EQ(requested[0]["fields"]["generation"], launched[0]["fields"]["generation"]);

    pause();
    EXPECT_EQ(store->process(), nullptr);
    const Meeting paused = Archive::read(folder);
    EXPECT_EQ(paused.state, SessionState::paused);
    ASSERT_FALSE(paused.segments.empty());
    // The latest end over all segments, so nothing depends on their order: segments of 0 to 4 and
    // 3 to 7 seconds give 7.
    double firstEnd = 0;
    for (const Segment& segment : paused.segments) {
        firstEnd = std::max(firstEnd, segment.start + segment.duration);
    }
    // Read after the pause is complete, so the length worked out from it is no longer than the
    // real pause and can serve as a lower limit.
    const double pausedAt = hostUptime();

    // Resume on another window: the new epoch records what is chosen now.
    TestWindow::Options other;
    other.width = 320;
    other.height = 240;
    other.frameRate = 15;
    // Lives until the end of the test, because the second epoch captures it right up to the stop.
    TestWindow second(other);
    store->setWindows({WindowChoice{second.windowID(), "Second window", "ffplay"}});
    store->setWindowID(second.windowID());
    // The pause lasts at least this long: a gap the second epoch must keep.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double pauseLength = hostUptime() - pausedAt;
    store->resumeRecording();
    ASSERT_NE(store->process(), nullptr) << problemText();
    EXPECT_EQ(store->phase(), "Starting capture");
    // Read before the event loop is served again, so the resume entry must already be written when
    // the call returns.
    const std::string events = readFile(folder / "events.jsonl");
    EXPECT_EQ(occurrences(events, "\"resumed\""), 1u);
    EXPECT_THAT(events, HasSubstr("New capture epoch; pause remains a timeline gap"));
    // Resuming writes the request file anew: the window is the new choice, while the options and
    // quality carry over from the first epoch.
    const auto resumedRequest = CaptureRequest::fromJSON(json::parse(readFile(folder / "capture-request.json")));
    EXPECT_EQ(resumedRequest.windowID, second.windowID());
    EXPECT_EQ(resumedRequest.recordingOptions, paused.recordingOptions);
    EXPECT_EQ(resumedRequest.quality, CaptureRequest::fromJSON(parsed).quality);
    ASSERT_TRUE(waitForPhase("Recording")) << store->phase() << " " << problemText();
    const auto relaunched = recorderEntries(folder, "worker_launched");
    // The journal keeps the entries of both epochs in order, so index 0 is the first launch and
    // index 1 the resume. A new generation tells them apart.
    ASSERT_EQ(relaunched.size(), 2u);
    EXPECT_NE(relaunched[0]["fields"]["generation"], relaunched[1]["fields"]["generation"]);

    store->stop(false);
    EXPECT_EQ(store->phase(), "Stopping");
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(store->phase(), "Ready");
    EXPECT_FALSE(store->problem()) << problemText();
    const Meeting finished = Archive::read(folder);
    EXPECT_EQ(finished.state, SessionState::finalized) << testing::PrintToString(finished.warnings);
    const auto terminated = recorderEntries(folder, "worker_terminated");
    // The pause ended the first worker and the stop ended the second, so index 1 is the entry for
    // the stop.
    ASSERT_EQ(terminated.size(), 2u);
    EXPECT_EQ(terminated[1]["fields"]["reason"], "user");
    // The journal holds this field as text, so it is compared with a string and not with a
    // boolean.
    EXPECT_EQ(terminated[1]["fields"]["failure"], "false");
    EXPECT_EQ(terminated[1]["fields"]["finalManifestState"], "finalized");

    // Both epochs wrote to the one log, and the second started after the
    // pause.
    EXPECT_EQ(occurrences(readFile(folder / "worker.log"), "worker_runtime_started"), 2u);
    // Without a new segment the loop below would check nothing and still pass.
    ASSERT_GT(finished.segments.size(), paused.segments.size());
    for (std::size_t index = paused.segments.size(); index < finished.segments.size(); ++index) {
        // With a first epoch ending at 7 s and a measured pause of 2.1 s, a new segment may start
        // no earlier than 9.05 s. The 0.05 s is slack for timing.
        EXPECT_GE(finished.segments[index].start, firstEnd + pauseLength - 0.05) << finished.segments[index].file;
    }
}

TEST_F(RecorderCapture, StopWhilePausedIsFinalisedWithoutAWorker) {
    const fs::path folder = startRecording();
    pause();
    // No worker is attached here, so the recorder finishes the meeting within this call and the
    // checks follow without serving events.
    store->stop(false);
    EXPECT_EQ(store->phase(), "Ready");
    EXPECT_FALSE(store->isPaused());
    EXPECT_FALSE(store->activeDirectory());
    EXPECT_EQ(Archive::read(folder).state, SessionState::finalized);
    const auto finalised = recorderEntries(folder, "paused_archive_finalized");
    ASSERT_EQ(finalised.size(), 1u);
    EXPECT_EQ(finalised[0]["fields"]["finalManifestState"], "finalized");
    // One entry comes from the pause and one from the stop.
    EXPECT_EQ(recorderEntries(folder, "stop_requested").size(), 2u);
    EXPECT_TRUE(recorderEntries(folder, "worker_stop_timeout").empty());
    // Still the launch from the start: no second worker was brought up to finish the archive.
    EXPECT_EQ(recorderEntries(folder, "worker_launched").size(), 1u);
}

TEST_F(RecorderCapture, AKilledWorkerIsReportedAndCommittedSegmentsAreKept) {
    const fs::path folder = startRecording();
    pause(); // commits the first epoch's segments
    const std::size_t committed = Archive::read(folder).segments.size();
    // With nothing committed, the comparison at the end would hold whatever was lost.
    ASSERT_GT(committed, 0u);
    store->resumeRecording();
    ASSERT_TRUE(waitForPhase("Recording")) << problemText();
    ::kill(store->process()->pid(), SIGKILL);
    // SIGKILL cannot be handled, so the worker writes nothing more. The manifest still says
    // "recording" at its exit, and "incomplete" is the state after the recorder has dealt with it.
    ASSERT_TRUE(waitForExit());
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Recording Stopped Unexpectedly");
    EXPECT_EQ(store->phase(), "Ready");
    EXPECT_FALSE(store->isPaused());
    const auto terminated = recorderEntries(folder, "worker_terminated");
    ASSERT_EQ(terminated.size(), 2u);
    EXPECT_EQ(terminated[1]["fields"]["manifestStateAtExit"], "recording");
    EXPECT_EQ(terminated[1]["fields"]["finalManifestState"], "incomplete");
    EXPECT_EQ(terminated[1]["fields"]["terminationReason"], "uncaught_signal");
    const Meeting meeting = Archive::read(folder);
    EXPECT_EQ(meeting.state, SessionState::incomplete);
    // The second epoch may have committed segments of its own before the kill, so the count may
    // grow but not shrink.
    EXPECT_GE(meeting.segments.size(), committed);
}

// The worker frozen with SIGSTOP a few seconds in, inside its first
// segment, then Stop: the recorder closes it after the stop timeout, and
// every alert on the way says what is kept. Recovery keeps only finished
// segments: the partial one the worker was writing has no end written and
// stays in the folder as it was.
TEST_F(RecorderCapture, AFrozenWorkerIsClosedAndItsAlertsSayWhatWasKept) {
    const fs::path folder = startRecording();
    ASSERT_FALSE(folder.empty());
    std::vector<std::string> alerts;
    // Keeps the whole run of messages, because a later alert replaces an earlier one in the store.
    QObject::connect(store.get(), &RecorderStore::changed, [&] {
        if (store->problem() && (alerts.empty() || alerts.back() != store->problem()->message)) {
            alerts.push_back(store->problem()->message);
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // A stopped process cannot react to the stop request but still exists, so the store keeps it
    // until the recorder closes it.
    ASSERT_EQ(::kill(store->process()->pid(), SIGSTOP), 0);
    store->stop(false);
    // Longer than the default bound of 60 seconds, since the stop timeout has to run out before
    // the worker is closed.
    ASSERT_TRUE(serveUntil([&] { return store->process() == nullptr; }, std::chrono::seconds(90)));

    ASSERT_FALSE(alerts.empty());
    for (const std::string& alert : alerts) {
        SCOPED_TRACE(alert);
        EXPECT_THAT(alert, testing::Not(HasSubstr("Everything recorded so far is saved")));
        EXPECT_THAT(alert, testing::Not(HasSubstr("Stop this recording"))) << "Stop was already pressed";
    }
    // Searched for in the history, as the store's last message is the different one checked below.
    EXPECT_NE(std::find(alerts.begin(), alerts.end(),
                        "Mirvak is closing the recording now. Nothing of it is saved yet: its first part is not "
                        "finished."),
              alerts.end());
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Recording Stopped Unexpectedly");
    EXPECT_EQ(store->problem()->message, "Recording stopped unexpectedly. Nothing of it could be saved: its first "
                                         "part was not finished. Choose New Recording to record again.");
    EXPECT_EQ(recorderEntries(folder, "worker_stop_timeout").size(), 1u);
    const Meeting meeting = Archive::read(folder);
    EXPECT_EQ(meeting.state, SessionState::incomplete);
    EXPECT_TRUE(meeting.segments.empty());
    // One matching file is enough; the folder may hold more than one.
    bool partial = false;
    for (const auto& entry : fs::directory_iterator(folder)) {
        partial = partial || entry.path().filename().string().ends_with(".partial.mov");
    }
    EXPECT_TRUE(partial) << "the unfinished segment is left as it was";
}

} // namespace
} // namespace mirvak::test
