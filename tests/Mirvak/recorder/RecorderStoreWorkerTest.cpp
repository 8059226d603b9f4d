// The recorder and its capture worker, with a fake worker in a real child
// process: the launch and its journal, the messages, the exit
// reconciliation, the watchdog on an injected clock and the stop timeout.

#include "tests/Mirvak/recorder/WorkerFixture.h"

#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <csignal>
#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Runs RecorderStore against a fake worker process whose conduct is set with behave, and checks
// what the recorder shows, journals and leaves in the manifest. Most tests follow one path: make a
// store, add a meeting folder, launch, wait for or inject worker messages, request a stop and wait
// for the exit. Messages and exits carry the generation of their worker, and the recorder ignores
// those of an earlier one. Silence is measured on the injected uptime, which moves only when a
// test changes it, while the stop timeout takes real seconds. Journal entries, read back with
// entries, show the steps the status line does not.
class RecorderWorker : public WorkerFixture {};

// Makes one track for each entry, named source-0, source-1 and so on. The values are points on the
// uptime clock, not ages, and an absent one stands for a track that has delivered no sample yet.
WorkerMessage healthMessage(std::vector<std::optional<double>> lastCallbacks) {
    std::vector<TrackHealth> tracks;
    for (std::size_t index = 0; index < lastCallbacks.size(); ++index) {
        TrackHealth track("source-" + std::to_string(index));
        track.lastCallback = lastCallbacks[index];
        tracks.push_back(track);
    }
    return WorkerMessage("health", std::nullopt, tracks);
}

TEST_F(RecorderWorker, LaunchWritesTheRequestAndJournalsOneGeneration) {
    behave("started");
    auto store = makeWorkerStore();
    // Chosen in reverse order on purpose: the request must list them sorted, mic-a before mic-b.
    store->setSelectedMics({"mic-b", "mic-a"});
    RecordingOptions options;
    options.microphone = true;
    store->setActiveRecordingOptions(options);
    const fs::path folder = addRecordingMeeting();
    store->setActiveDirectory(folder);
    store->launchWorker(folder, 77, RecordingQuality());

    ASSERT_NE(store->process(), nullptr);
    // Set by the launch itself; no message of the worker has been served yet.
    EXPECT_EQ(store->phase(), "Starting capture");
    EXPECT_FALSE(store->isPaused());
    const auto request = CaptureRequest::fromJSON(json::parse(readFile(folder / "capture-request.json")));
    EXPECT_EQ(request.directory, folder);
    // The request carries the window as a number, while the journal below holds it as text.
    EXPECT_EQ(request.windowID, 77u);
    EXPECT_EQ(request.microphoneIDs, (std::vector<std::string>{"mic-a", "mic-b"}));
    EXPECT_EQ(request.capturesAllMicrophones, false);
    EXPECT_EQ(request.microphoneSourceID, "microphone");
    EXPECT_EQ(request.recordingOptions, options);
    EXPECT_EQ(request.quality, RecordingQuality().normalized());
    EXPECT_FALSE(request.liveTranscription); // processing is off
    EXPECT_EQ(store->liveTranscriptStatus(), "Live transcription is off");

    const auto requested = entries(folder, "worker_launch_requested");
    const auto launched = entries(folder, "worker_launched");
    ASSERT_EQ(requested.size(), 1u);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(requested[0]["fields"]["windowID"], "77");
    EXPECT_EQ(requested[0]["fields"]["automatic"], "false");
    // This entry is written before there is a process, so it cannot name one. The later entry has
    // the process ID, and the shared generation ties the two together.
    EXPECT_FALSE(requested[0]["fields"].contains("workerPID"));
    EXPECT_EQ(launched[0]["fields"]["workerPID"], std::to_string(store->process()->pid()));
    EXPECT_EQ(requested[0]["fields"]["generation"], store->workerGeneration().text());
    EXPECT_EQ(launched[0]["fields"]["generation"], store->workerGeneration().text());

    // The worker's message arrives only while events are served, so the test has to serve them
    // until the status line changes.
    ASSERT_TRUE(serveUntil([&] { return store->phase() == "Recording · verifying"; }));
    EXPECT_EQ(entries(folder, "worker_started").at(0)["fields"]["requestedStop"], "false");
    ASSERT_TRUE(store->recordingIndicator().currentNotice());
    EXPECT_EQ(store->recordingIndicator().currentNotice()->meetingTitle, "Weekly sync");

    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
    // A second worker of the same folder appends to the log.
    store->setActiveDirectory(folder);
    // Copied before the next launch replaces it, to show that each worker gets a generation of its
    // own.
    const Uuid first = store->workerGeneration();
    store->launchWorker(folder, std::nullopt, RecordingQuality());
    EXPECT_NE(store->workerGeneration(), first);
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
    const std::string log = readFile(folder / "worker.log");
    // The pattern has to match the whole log, so both runs must be there in order. A log truncated
    // by the second launch would hold only one of them.
    EXPECT_THAT(log, testing::MatchesRegex("fake worker [0-9]+\ncommand stop\nfake worker [0-9]+\ncommand stop\n"));
}

// How each end of a worker is reconciled. Columns: name; the fake's
// behaviour; what the recorder does once the worker runs (nothing, pause,
// stop, kill -9); whether the manifest has a committed segment; then the
// expected problem title (empty: none) and message part, isPaused, phase,
// the journal's manifestStateAtExit, finalManifestState, terminationReason,
// failure and savedWithWarnings, and the indicator's outcome.
struct ExitCase {
    const char* name;
    // Instructions to the fake, separated by commas. For example, "started,final=incomplete"
    // reports the start and leaves the manifest incomplete at the end.
    const char* behaviour;
    // With none the recorder asks for nothing and the worker ends by itself.
    enum class Action { none, pause, stop, kill } action;
    bool withSegment;
    const char* problemTitle;
    const char* problemMessage;
    // Also tells whether the store keeps its active directory, which it does only for a paused
    // recording.
    bool paused;
    const char* phase;
    // Differs from the final state where the worker died without closing the manifest: it was
    // still "recording" at the exit, and the reconciliation turns it into "incomplete".
    const char* stateAtExit;
    const char* finalState;
    const char* terminationReason;
    // Text, not a bool, because the journal stores its fields as strings.
    const char* failure;
    const char* savedWithWarnings;
    RecordingIndicatorStatus outcome;
};

constexpr const char* unexpected = "Recording Stopped Unexpectedly";
// Expected where the exit status is abnormal although the manifest had reached "finalized" or
// "paused". If the worker reported an error or the recording was cut short, another text takes its
// place.
constexpr const char* defaultText =
    "Recording stopped unexpectedly. Everything recorded so far is saved; choose New Recording to record again.";
using Action = ExitCase::Action;
using Status = RecordingIndicatorStatus;

// Two rows differ only in the committed segment: after a stop that leaves the manifest incomplete,
// one segment makes the outcome saved with warnings, and none makes it a failure. An abnormal exit
// status counts as a failure even when the manifest is finalized.
const ExitCase exitCases[] = {
    {"stopFinalized", "started", Action::stop, true, "", "", false, "Ready", "finalized", "finalized", "exit",
     "false", "false", Status::stopped},
    {"stopIncompleteWithSegments", "started,final=incomplete", Action::stop, true, "", "", false, "Ready",
     "incomplete", "incomplete", "exit", "false", "true", Status::savedWithWarnings},
    {"stopIncompleteWithoutSegments", "started,final=incomplete", Action::stop, false, "", "", false, "Ready",
     "incomplete", "incomplete", "exit", "true", "false", Status::failed},
    {"stopWithAbnormalStatus", "started,status=2", Action::stop, true, unexpected, defaultText, false, "Ready",
     "finalized", "finalized", "exit", "true", "false", Status::failed},
    {"pauseCompleted", "started", Action::pause, true, "", "", true, "Paused", "paused", "paused", "exit", "false",
     "false", Status::paused},
    // An abnormal exit is never hidden, but a pause that reached the
    // manifest stays a pause: the recording can still be resumed.
    {"pauseWithAbnormalStatus", "started,status=3", Action::pause, true, unexpected, defaultText, true, "Paused",
     "paused", "paused", "exit", "true", "false", Status::failed},
    // The error written just before the exit is the one shown.
    {"errorThenExit", "error=Capture request unreadable,exit=1", Action::none, false, unexpected,
     "Capture request unreadable", false, "Ready", "recording", "incomplete", "exit", "true", "false",
     Status::failed},
    // Recovery keeps the finished segment and says so: what came after it
    // is gone with the worker.
    {"killedWhileRecording", "started", Action::kill, true, unexpected,
     "Recording stopped unexpectedly. The recording up to 0:02 is saved; what came after it was lost. Choose New "
     "Recording to record again.",
     false, "Ready", "recording",
     "incomplete", "uncaught_signal", "true", "false", Status::failed},
};

TEST_F(RecorderWorker, ExitReconciliation) {
    for (const ExitCase& row : exitCases) {
        SCOPED_TRACE(row.name);
        behave(row.behaviour);
        auto store = makeWorkerStore();
        const fs::path folder = addRecordingMeeting();
        if (row.withSegment) {
            Meeting meeting = Archive::read(folder);
            // The segment runs from 0 to 2 seconds, which is where the "0:02" in the message of
            // the killed worker comes from.
            meeting.segments.push_back(Segment{"S1", "microphone", "a.mov", 0, 2, 1000, std::string(64, 'a')});
            Archive::save(meeting, folder);
        }
        launch(*store, folder);
        // Taken while the worker runs, both for the kill and for comparison with the journal after
        // the exit.
        const pid_t pid = store->process()->pid();
        // The row without an action reports an error and exits without ever reporting a start, so
        // waiting for this status line would fail.
        if (row.action != Action::none) {
            ASSERT_TRUE(serveUntil([&] { return store->phase() == "Recording · verifying"; }));
        }
        switch (row.action) {
        case Action::none:
            break;
        case Action::pause:
            store->requestStop(true, "user");
            // The status line changes with the request itself, before the worker has answered.
            EXPECT_EQ(store->phase(), "Pausing");
            break;
        case Action::stop:
            store->requestStop(false, "user");
            EXPECT_EQ(store->phase(), "Stopping");
            break;
        case Action::kill:
            ::kill(pid, SIGKILL);
            break;
        }
        ASSERT_TRUE(waitForExit(*store));

        // Looks at the first character of the C string, so an empty title means that no problem is
        // expected.
        if (*row.problemTitle) {
            ASSERT_TRUE(store->problem());
            EXPECT_EQ(store->problem()->title, row.problemTitle);
            EXPECT_EQ(store->problem()->message, row.problemMessage);
        } else {
            // The streamed title is evaluated only if the expectation fails, which is just when
            // there is a problem to read it from.
            EXPECT_FALSE(store->problem()) << store->problem()->title;
        }
        // An unexpected end may mean lost access: the setup hears of it.
        EXPECT_EQ(store->onboarding().sourceVerificationFailed(), *row.problemTitle != '\0');
        if (*row.problemTitle) {
            EXPECT_EQ(store->onboarding().problem(), row.problemMessage);
        }
        EXPECT_EQ(store->isPaused(), row.paused);
        EXPECT_EQ(store->phase(), row.phase);
        // A pause keeps the folder so that the recording can be resumed in it. Every other end
        // lets go of it, which is why tests that launch again set it anew.
        EXPECT_EQ(store->activeDirectory().has_value(), row.paused);
        const auto terminated = entries(folder, "worker_terminated");
        ASSERT_EQ(terminated.size(), 1u);
        const auto& fields = terminated[0]["fields"];
        EXPECT_EQ(fields["workerPID"], std::to_string(pid));
        EXPECT_EQ(fields["manifestStateAtExit"], row.stateAtExit);
        EXPECT_EQ(fields["finalManifestState"], row.finalState);
        EXPECT_EQ(fields["terminationReason"], row.terminationReason);
        EXPECT_EQ(fields["failure"], row.failure);
        EXPECT_EQ(fields["savedWithWarnings"], row.savedWithWarnings);
        // Only an end the recorder asked for has a reason. A crash, or an exit of the worker's own
        // accord, is journalled with "none".
        EXPECT_EQ(fields["reason"], row.action == Action::pause || row.action == Action::stop ? "user" : "none");
        if (row.action == Action::kill) {
            // The number of SIGKILL: for a worker ended by a signal the status is the signal, not
            // an exit code.
            EXPECT_EQ(fields["terminationStatus"], "9");
        }
        const auto& indicator = store->recordingIndicator();
        // The final status stays announced until the next worker starts.
        const auto& notice = indicator.currentNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->status, row.outcome);
        EXPECT_EQ(notice->meetingTitle, "Weekly sync");
        // Committed segments survive every end.
        EXPECT_EQ(Archive::read(folder).segments.size(), row.withSegment ? 1u : 0u);
    }
}

TEST_F(RecorderWorker, OverlongOutputBecomesAProblemAndReadingGoesOn) {
    behave("started,flood");
    auto store = makeWorkerStore();
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    ASSERT_TRUE(serveUntil([&] { return store->problem().has_value(); }));
    EXPECT_EQ(store->problem()->title, "Problem While Recording");
    EXPECT_EQ(store->problem()->message, "Worker message exceeded IPC limit");
    EXPECT_EQ(store->workerError(), "Worker message exceeded IPC limit");
    // The stop still has to work after the oversized output. The finalized manifest shows that the
    // worker received the command and ended in the normal way.
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_EQ(Archive::read(folder).state, SessionState::finalized);
    // The recorder raised this error itself, yet it counts as a reported one because it was stored
    // as the worker's error.
    EXPECT_EQ(entries(folder, "worker_terminated").at(0)["fields"]["workerReportedError"], "true");
}

TEST_F(RecorderWorker, MessagesOfAnEarlierWorkerAreIgnored) {
    auto store = makeWorkerStore();
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    // Kept from the first worker, to label the late message and the late exit that are injected
    // below.
    const Uuid earlier = store->workerGeneration();
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
    store->setActiveDirectory(folder);
    store->launchWorker(folder, std::nullopt, RecordingQuality());
    // Cleared so that a problem found afterwards can only come from the late message or the late
    // exit.
    store->setProblem(std::nullopt);
    store->handleWorkerMessage(WorkerMessage("error", std::string("late")), earlier);
    // Taken for the current worker, this exit would end the new recording: the process would be
    // dropped and the status line would leave "Starting capture".
    store->handleWorkerExit(ExitStatus{1, std::nullopt}, earlier);
    EXPECT_FALSE(store->problem());
    EXPECT_FALSE(store->workerError());
    EXPECT_NE(store->process(), nullptr);
    EXPECT_EQ(store->phase(), "Starting capture");
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
}

TEST_F(RecorderWorker, HealthDecidesTheStatusLine) {
    auto store = makeWorkerStore();
    launch(*store, addRecordingMeeting());
    // Injected messages need the current generation, or the store would ignore them.
    const Uuid generation = store->workerGeneration();
    // Columns: the tracks' last samples relative to now (absent: none yet),
    // the status line.
    const struct {
        const char* name;
        std::vector<std::optional<double>> ages;
        const char* phase;
    } rows[] = {
        {"fresh", {0.5, 1.0}, "Recording"},
        {"exactlyFiveSeconds", {5.0}, "Recording"},
        {"justOverFiveSeconds", {0.1, 5.1}, "Recording · degraded"},
        {"noSampleYet", {0.1, std::nullopt}, "Recording · degraded"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::optional<double>> callbacks;
        for (const auto& age : row.ages) {
            // Turns an age into a time on the clock: at an uptime of 100, an age of 5.1 gives a
            // last callback at 94.9.
            callbacks.push_back(age ? std::optional<double>(uptime - *age) : std::nullopt);
        }
        store->handleWorkerMessage(healthMessage(callbacks), generation);
        EXPECT_EQ(store->phase(), row.phase);
        EXPECT_EQ(store->health().size(), row.ages.size());
    }
    // While stopping, health is stored but the status line stays.
    store->requestStop(false, "user");
    // A track without a sample would turn the line to degraded during a recording, so a line that
    // stays at "Stopping" shows that health no longer decides it.
    WorkerMessage report = healthMessage({std::nullopt});
    report.committedBytes = 4096;
    store->handleWorkerMessage(report, generation);
    EXPECT_EQ(store->phase(), "Stopping");
    EXPECT_EQ(store->committedRecordingBytes(), 4096);
    ASSERT_TRUE(waitForExit(*store));
}

// The watchdog on the injected uptime clock. Columns: name, seconds since
// the launch at which the last message came (absent: none), seconds since
// the launch at the tick, whether the worker counts as unresponsive.
struct WatchdogCase {
    const char* name;
    // When absent, the worker has been silent since its launch.
    std::optional<double> messageAt;
    double tickAt;
    bool unresponsive;
};

// Two limits must both be passed: more than 10 seconds of silence and more than 20 seconds since
// the launch. A message at 14.5 and a tick at 25 give 10.5 and 25, so the alert is raised. A
// message at 15 gives exactly 10 seconds, and a tick at 20 exactly 20, and neither is enough.
TEST_F(RecorderWorker, WatchdogDeclaresASilentWorkerUnresponsive) {
    const WatchdogCase rows[] = {
        {"silentLongEnoughAndOldEnough", 14.5, 25, true},
        {"silentSinceItsLaunch15SecondsAgo", std::nullopt, 15, false},
        {"silentExactlyTenSeconds", 15, 25, false},
        {"silentButExactlyTwentySecondsOld", std::nullopt, 20, false},
    };
    for (const WatchdogCase& row : rows) {
        SCOPED_TRACE(row.name);
        auto store = makeWorkerStore();
        const fs::path folder = addRecordingMeeting();
        // The clock is shared by the rows, so its start is kept here for the sums below and put
        // back at the end of each row.
        const double launchedAt = uptime;
        launch(*store, folder);
        const Uuid generation = store->workerGeneration();
        if (row.messageAt) {
            uptime = launchedAt + *row.messageAt;
            // The sample is as new as the message, so the status line becomes "Recording" and not
            // degraded.
            store->handleWorkerMessage(healthMessage({uptime}), generation);
        }
        uptime = launchedAt + row.tickAt;
        // Leaves no earlier problem behind that could be mistaken for the watchdog's alert.
        store->setProblem(std::nullopt);
        store->watchdogFired();
        // A copy, since the second tick replaces the problem and the two IDs are compared.
        const std::optional<MirvakProblem> firstAlert = store->problem();
        // The second tick shows the difference between alert and journal: the alert is raised
        // anew, but the journal keeps a single entry for one spell of silence.
        store->watchdogFired();
        const auto journalled = entries(folder, "worker_unresponsive");
        if (row.unresponsive) {
            ASSERT_EQ(journalled.size(), 1u);
            EXPECT_EQ(journalled[0]["fields"]["secondsSinceMessage"], "10.5");
            EXPECT_EQ(journalled[0]["fields"]["secondsSinceLaunch"], "25");
            EXPECT_EQ(journalled[0]["fields"]["requestedStop"], "false");
            EXPECT_EQ(store->phase(), "Worker unresponsive");
            ASSERT_TRUE(firstAlert && store->problem());
            EXPECT_EQ(store->problem()->title, "Recording Stopped Responding");
            EXPECT_EQ(store->problem()->message, "Nothing of it is saved yet: its first part is not finished. Stop "
                                                 "this recording, then start a new one.");
            EXPECT_NE(store->problem()->id, firstAlert->id); // raised again on every tick

            // Now 28 seconds after the launch. The last message came at 14.5, so the journalled
            // silence is 13.5 seconds.
            uptime += 3;
            store->handleWorkerMessage(healthMessage({uptime}), generation);
            const auto again = entries(folder, "worker_responsive_again");
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(again[0]["fields"]["secondsSinceMessage"], "13.5");
            EXPECT_FALSE(store->workerUnresponsive());
            // The health message that ends the silence also decides the status line again, here
            // with a fresh sample.
            EXPECT_EQ(store->phase(), "Recording");
        } else {
            EXPECT_TRUE(journalled.empty());
            EXPECT_FALSE(store->problem());
            // Without a message nothing has moved the line on from the launch.
            EXPECT_EQ(store->phase(), row.messageAt ? "Recording" : "Starting capture");
        }
        store->requestStop(false, "user");
        ASSERT_TRUE(waitForExit(*store));
        uptime = launchedAt;
    }
}

// The launch arms the watchdog's timer: with the clock moved on, its own
// tick (within one interval) finds the silent worker.
TEST_F(RecorderWorker, TheWatchdogTicksByItself) {
    auto store = makeWorkerStore();
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    // Far beyond both limits, so the first tick that comes is enough.
    uptime += 60;
    // The wait is in real time, because the timer itself does not run on the injected clock.
    ASSERT_TRUE(serveUntil([&] { return store->workerUnresponsive(); }, std::chrono::seconds(10)));
    EXPECT_EQ(store->phase(), "Worker unresponsive");
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_EQ(entries(folder, "worker_unresponsive").size(), 1u);
    // Exactly 60, because the injected clock stands still while the test waits for the tick.
    EXPECT_EQ(entries(folder, "worker_unresponsive").at(0)["fields"]["secondsSinceLaunch"], "60");
}

// A worker that ignores the stop is terminated after the stop timeout
// (real seconds: it runs on the boot clock), and killed when it ignores
// that too.
TEST_F(RecorderWorker, StopTimeoutTerminatesAndThenKills) {
    const struct {
        const char* name;
        const char* behaviour;
        // The signal that ended the worker, as text: 15 is SIGTERM and 9 is SIGKILL.
        const char* status;
    } rows[] = {
        {"ignoresTheStop", "started,ignore-commands", "15"},
        {"ignoresTermination", "started,ignore-commands,ignore-term", "9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        behave(row.behaviour);
        auto store = makeWorkerStore();
        const fs::path folder = addRecordingMeeting();
        launch(*store, folder);
        // Waits until the fake has reported its start, so the stop goes to a worker that is
        // already running.
        ASSERT_TRUE(serveUntil([&] { return store->phase() == "Recording · verifying"; }));
        store->requestStop(false, "user");
        // Leaves room for the 15 real seconds of the stop timeout and for the kill that may
        // follow.
        ASSERT_TRUE(waitForExit(*store, std::chrono::seconds(60)));
        const auto timeout = entries(folder, "worker_stop_timeout");
        ASSERT_EQ(timeout.size(), 1u);
        // Seconds here, not the signal number 15 that the first row expects as its status.
        EXPECT_EQ(timeout[0]["fields"]["timeoutSeconds"], "15");
        EXPECT_EQ(timeout[0]["fields"]["reason"], "user");
        // Copied as a value, because the list returned by entries is gone at the end of the
        // statement and a reference into it would dangle.
        const nlohmann::json terminated = entries(folder, "worker_terminated").at(0)["fields"];
        EXPECT_EQ(terminated["terminationReason"], "uncaught_signal");
        EXPECT_EQ(terminated["terminationStatus"], row.status);
        // The worker ignored the command and never closed the manifest, so it still says
        // "recording" at the exit.
        EXPECT_EQ(terminated["manifestStateAtExit"], "recording");
        EXPECT_EQ(store->phase(), "Ready");
        // The timeout's alert came first; the unexpected end replaced it.
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->title, "Recording Stopped Unexpectedly");
    }
}

// A worker frozen with SIGSTOP mid-segment, then Stop: the alerts never ask
// for the Stop already pressed, and every one says what is kept: the
// segments the worker finished, never the one it was writing (left in the
// folder as it was). Columns: name, whether a segment was finished, the
// kept sentence while it hangs, the same after its end.
TEST_F(RecorderWorker, AFrozenWorkerIsToldTrulyWhatWasKept) {
    const struct {
        const char* name;
        bool finishedSegment;
        const char* keptWhileHung;
        const char* keptAfterEnd;
    } rows[] = {
        {"frozenInItsFirstSegment", false, "Nothing of it is saved yet: its first part is not finished.",
         "Nothing of it could be saved: its first part was not finished."},
        {"frozenAfterAFinishedSegment", true, "The recording up to 0:30 is saved; what came after it may be lost.",
         "The recording up to 0:30 is saved; what came after it was lost."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        behave("started");
        auto store = makeWorkerStore();
        const fs::path folder = addRecordingMeeting();
        if (row.finishedSegment) {
            Meeting meeting = Archive::read(folder);
            // Ends at 30 seconds, the "0:30" of both expected sentences.
            meeting.segments.push_back(Segment{"S1", "microphone", "a.mov", 0, 30, 1000, std::string(64, 'a')});
            Archive::save(meeting, folder);
        }
        // Only a file in the folder, not a segment in the manifest, so the alerts must not count
        // it as saved. The end of the test checks that recovery has not removed it.
        std::ofstream(folder / "5B0C7E3A-6C1D-4F0E-9B8A-2D3E4F5A6B7C.partial.mov") << "unfinished";
        launch(*store, folder);
        ASSERT_TRUE(serveUntil([&] { return store->phase() == "Recording · verifying"; }));
        const pid_t pid = store->process()->pid();
        // SIGSTOP can be neither caught nor ignored, so the worker really goes silent while its
        // process still exists.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);

        // With no message served after this, both the silence and the age pass the watchdog's
        // limits.
        uptime += 30;
        store->watchdogFired();
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->title, "Recording Stopped Responding");
        EXPECT_EQ(store->problem()->message,
                  std::string(row.keptWhileHung) + " Stop this recording, then start a new one.");

        // The title stays the same after the request, but the advice changes: the next tick must
        // say what happens now instead of asking for a stop.
        store->requestStop(false, "user");
        store->watchdogFired();
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->title, "Recording Stopped Responding");
        EXPECT_EQ(store->problem()->message, std::string(row.keptWhileHung) +
                                                 " Mirvak has asked it to stop and closes it if it has not stopped "
                                                 "within 15 seconds of that request.");
        EXPECT_THAT(store->problem()->message, testing::Not(HasSubstr("Stop this recording")));

        // The stop timeout ends it: SIGTERM waits while it is stopped, so
        // it is killed.
        ASSERT_TRUE(serveUntil([&] { return store->problem()->title == "Recording Took Too Long to Stop"; },
                               std::chrono::seconds(60)));
        EXPECT_EQ(store->problem()->message, "Mirvak is closing the recording now. " + std::string(row.keptWhileHung));
        // The watchdog leaves that alert standing.
        store->watchdogFired();
        // The injected clock still shows a silent worker, so without this rule the tick would put
        // the watchdog's own alert back.
        EXPECT_EQ(store->problem()->title, "Recording Took Too Long to Stop");
        ASSERT_TRUE(waitForExit(*store, std::chrono::seconds(60)));
        // The stopped process cannot act on SIGTERM, but SIGKILL ends it all the same.
        EXPECT_EQ(entries(folder, "worker_terminated").at(0)["fields"]["terminationStatus"], "9");
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->title, "Recording Stopped Unexpectedly");
        EXPECT_EQ(store->problem()->message, "Recording stopped unexpectedly. " + std::string(row.keptAfterEnd) +
                                                 " Choose New Recording to record again.");
        // The general text would be untrue here, since the part being written when the worker
        // froze is lost in both rows.
        EXPECT_THAT(store->problem()->message, testing::Not(HasSubstr("Everything recorded so far is saved")));
        const Meeting ended = Archive::read(folder);
        // The worker never closed the manifest; the state was set while the exit was reconciled.
        EXPECT_EQ(ended.state, SessionState::incomplete);
        EXPECT_EQ(ended.segments.size(), row.finishedSegment ? 1u : 0u);
        EXPECT_TRUE(fs::exists(folder / "5B0C7E3A-6C1D-4F0E-9B8A-2D3E4F5A6B7C.partial.mov"));
    }
}

// The counterpart of the timeout test: an exit in time must leave no timeout entry, only the one
// for the request with its reason and the state it was made in.
TEST_F(RecorderWorker, AStopThatCompletesInTimeArmsNoTimeoutEntry) {
    behave("started");
    auto store = makeWorkerStore();
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_TRUE(entries(folder, "worker_stop_timeout").empty());
    const auto requested = entries(folder, "stop_requested");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0]["fields"]["reason"], "user");
    EXPECT_EQ(requested[0]["fields"]["pause"], "false");
    EXPECT_EQ(requested[0]["fields"]["wasPaused"], "false");
    EXPECT_EQ(requested[0]["fields"]["workerPresent"], "true");
    EXPECT_TRUE(requested[0]["fields"].contains("workerPID"));
}

TEST_F(RecorderWorker, ACommandThatCannotBeWrittenIsReportedAndTheExitStillReconciled) {
    // The fake exits at once with status 0, so nobody is left to read the command.
    behave("exit=0");
    auto store = makeWorkerStore();
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    // Until the worker has ended (its input is closed then), without
    // serving the queued exit yet.
    const pid_t pid = store->process()->pid();
    for (;;) {
        // Set to zero first, so that a process ID of 0 afterwards reliably means that the worker
        // has not ended yet.
        siginfo_t info{};
        // WNOWAIT leaves the ended child to be collected by the recorder's own supervision, and
        // WNOHANG keeps the call from blocking. If the child has been collected already, the call
        // fails with ECHILD, which ends the loop as well.
        const int result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG);
        if ((result == 0 && info.si_pid == pid) || (result < 0 && errno == ECHILD)) {
            break;
        }
        ::usleep(10'000);
    }
    // The recorder has not served the exit yet and still takes the worker for running, so it
    // writes the command into a pipe without a reader and gets EPIPE.
    store->requestStop(false, "user");
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Stop Recording");
    EXPECT_THAT(store->problem()->message, HasSubstr(std::strerror(EPIPE)));
    const auto failed = entries(folder, "worker_command_write_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["fields"]["errorDomain"], "NSPOSIXErrorDomain");
    EXPECT_EQ(failed[0]["fields"]["errorCode"], std::to_string(EPIPE));
    // The failed write does not undo the request: the recorder stays at "Stopping" until the exit
    // is reconciled.
    EXPECT_EQ(store->phase(), "Stopping");
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_EQ(store->phase(), "Ready");
}

// Launches that fail leave the recorder as it was. Columns: name, how the
// folder is spoiled, whether "worker_launch_failed" is journalled, a part
// of the error's text.
TEST_F(RecorderWorker, LaunchFailures) {
    const struct {
        const char* name;
        // Runs on the finished meeting folder before the launch, so only the launch itself meets
        // the damage.
        std::function<void(const fs::path& folder)> spoil;
        bool missingExecutable;
        // True only in the row where the process itself cannot be started. The other rows fail
        // earlier, while the folder's files are read or prepared, and journal no such entry.
        bool launchFailedEntry;
        const char* errorPart;
    } rows[] = {
        {"unreadableManifest", [](const fs::path& folder) { std::ofstream(folder / "manifest.json") << "{"; }, false,
         false, ""},
        {"requestCannotBeWritten",
         [](const fs::path& folder) { fs::create_directories(folder / "capture-request.json" / "x"); }, false, false,
         ""},
        {"logIsASymbolicLink",
         [](const fs::path& folder) { fs::create_symlink(folder / "elsewhere.txt", folder / "worker.log"); }, false,
         false, "worker.log"},
        {"missingExecutable", [](const fs::path&) {}, true, true, "No such file or directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto store = makeWorkerStore(row.missingExecutable ? folder.path() / "no-such-worker" : fakeWorker());
        // Not named folder as elsewhere, because the fixture's own folder is needed in the line
        // above.
        const fs::path meeting = addRecordingMeeting();
        row.spoil(meeting);
        store->setActiveDirectory(meeting);
        // A failed launch must put this back too, not only the status line.
        const Date startupBefore = store->startupTime();
        // Caught by the common base class, since the rows fail in different places and only the
        // text is compared.
        try {
            store->launchWorker(meeting, std::nullopt, RecordingQuality());
            ADD_FAILURE() << "the launch succeeded";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.errorPart));
        }
        EXPECT_EQ(store->process(), nullptr);
        EXPECT_EQ(store->phase(), "Ready");
        EXPECT_EQ(store->startupTime(), startupBefore);
        EXPECT_FALSE(store->problem());
        const auto failed = entries(meeting, "worker_launch_failed");
        EXPECT_EQ(failed.size(), row.launchFailedEntry ? 1u : 0u);
        if (row.launchFailedEntry && !failed.empty()) {
            EXPECT_EQ(failed[0]["fields"]["errorDomain"], "NSPOSIXErrorDomain");
            // ENOENT, because the path of the executable does not exist.
            EXPECT_EQ(failed[0]["fields"]["errorCode"], std::to_string(ENOENT));
        }
        // The target of the symbolic link was never created, so its presence would mean that the
        // log had been opened through the link.
        EXPECT_FALSE(fs::exists(meeting / "elsewhere.txt"));
        // The watchdog was not armed: a tick much later does nothing.
        uptime += 100;
        store->watchdogFired();
        EXPECT_FALSE(store->problem());
    }
}

TEST_F(RecorderWorker, LaunchRefusals) {
    auto store = makeWorkerStore();
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    try {
        // Refused while the first worker runs, and with an exception, so the caller cannot take it
        // for a launch.
        store->launchWorker(folder, std::nullopt, RecordingQuality());
        ADD_FAILURE() << "a second worker started";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "A capture worker is already active");
    }
    store->requestStop(false, "user");
    ASSERT_TRUE(waitForExit(*store));
    // Set only after the first worker has ended; otherwise the refusal could come from the active
    // worker and not from quitting.
    store->setIsQuitting(true);
    try {
        store->launchWorker(folder, std::nullopt, RecordingQuality());
        ADD_FAILURE() << "a worker started while quitting";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "Mirvak is quitting");
    }
    // Only the successful launch is there: both refusals come before anything is journalled.
    EXPECT_EQ(entries(folder, "worker_launch_requested").size(), 1u);
}

TEST_F(RecorderWorker, MessagesAfterAStopRequest) {
    auto store = makeWorkerStore();
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    const Uuid generation = store->workerGeneration();

    // Live rows before the request are shown but are no sign of life.
    LiveTranscriptUpdate row;
    row.id = "r1";
    row.sourceID = "microphone";
    row.end = 1;
    row.text = "hello";
    WorkerMessage live("liveTranscript", std::string("Listening"));
    live.liveTranscript = row;
    // Kept for comparison: the live row must be shown without moving this time.
    const Date lastMessage = store->lastMessage();
    uptime += 30;
    store->handleWorkerMessage(live, generation);
    EXPECT_EQ(store->liveTranscript().rows.size(), 1u);
    EXPECT_EQ(store->liveTranscriptStatus(), "Listening");
    EXPECT_EQ(store->lastMessage(), lastMessage);
    store->watchdogFired(); // 30 s of silence: live rows did not count
    EXPECT_TRUE(store->workerUnresponsive());

    store->requestStop(false, "user");
    // A new ID, so that an accepted update would add a second row and not just replace the first.
    row.id = "r2";
    // The message holds its own copy of the row, so the changed ID has to be assigned again.
    live.liveTranscript = row;
    live.detail = "Later";
    store->handleWorkerMessage(live, generation);
    EXPECT_EQ(store->liveTranscript().rows.size(), 1u);
    EXPECT_EQ(store->liveTranscriptStatus(), "Listening");

    // A late start is journalled but changes neither the status line nor
    // the indicator.
    store->handleWorkerMessage(WorkerMessage("started"), generation);
    EXPECT_EQ(store->phase(), "Stopping");
    // The start is too late to count as a running worker for the speakers either.
    EXPECT_FALSE(store->speakerWorkerStarted());
    EXPECT_EQ(entries(folder, "worker_started").at(0)["fields"]["requestedStop"], "true");
    EXPECT_EQ(store->recordingIndicator().currentNotice()->status, RecordingIndicatorStatus::stopping);

    // An error without a detail gets the standard text; the status line
    // stays.
    store->handleWorkerMessage(WorkerMessage("error"), generation);
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Problem While Recording");
    EXPECT_EQ(store->problem()->message, "Recording ran into a problem. Everything recorded so far is saved.");
    EXPECT_EQ(store->phase(), "Stopping");
    EXPECT_EQ(entries(folder, "worker_error").at(0)["fields"]["requestedStop"], "true");
    ASSERT_TRUE(waitForExit(*store));
}

TEST_F(RecorderWorker, LiveTranscriptionFollowsProcessingAndTheOptions) {
    // Columns: processing on, transcription among the options, the live
    // transcription expected.
    const struct {
        const char* name;
        bool processing;
        bool transcription;
        bool live;
    } rows[] = {
        {"processingOnWithTranscription", true, true, true},
        {"transcriptionNotRecorded", true, false, false},
        {"processingOff", false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Stored before the store is made, so that the recorder starts with this setting.
        storeProcessingEnabled(row.processing);
        auto store = makeWorkerStore();
        RecordingOptions options;
        options.microphone = true;
        options.transcription = row.transcription;
        store->setActiveRecordingOptions(options);
        // Named meeting because the expected model path below starts from the fixture's own
        // folder.
        const fs::path meeting = addRecordingMeeting();
        launch(*store, meeting);
        const auto request = CaptureRequest::fromJSON(json::parse(readFile(meeting / "capture-request.json")));
        // The request has this part only if processing is on and transcription was chosen; either
        // one missing leaves it out, and the status line must agree.
        EXPECT_EQ(request.liveTranscription.has_value(), row.live);
        if (row.live) {
            EXPECT_EQ(request.liveTranscription->pythonPath, "");
            // Expected under the support directory of the test's folder.
            EXPECT_EQ(fs::path(request.liveTranscription->modelPath),
                      folder.path() / "support" / "OnDeviceSpeech" / "pocketsphinx-en-us");
        }
        EXPECT_EQ(store->liveTranscriptStatus(), row.live ? "Loading the speech model…" : "Live transcription is off");
        store->requestStop(false, "user");
        ASSERT_TRUE(waitForExit(*store));
    }
}

// The recorder going away (the application quitting) must not take its
// worker with it: the worker finishes its recording by itself.
TEST_F(RecorderWorker, ARecorderThatGoesAwayLeavesItsWorkerRunning) {
    behave("started");
    auto store = makeWorkerStore();
    launch(*store, addRecordingMeeting());
    ASSERT_TRUE(serveUntil([&] { return store->phase() == "Recording · verifying"; }));
    // Read before the store is destroyed, since afterwards nothing else leads to the worker.
    const pid_t pid = store->process()->pid();
    store.reset();
    // Gives work that was queued while the store was destroyed a chance to run, so that a late
    // stop of the worker would be noticed.
    QCoreApplication::processEvents();
    siginfo_t info{};
    // Success with a process ID of 0 means the child exists and has not ended. WNOWAIT leaves its
    // end, should there be one, for the supervision to collect.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG), 0);
    EXPECT_EQ(info.si_pid, 0) << "the worker ended with the recorder";
    ::kill(pid, SIGKILL); // the test's own clean-up; the supervision reaps it
}

} // namespace
} // namespace mirvak::test
