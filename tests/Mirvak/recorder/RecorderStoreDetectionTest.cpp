// Recordings detection drives, with a fake worker in a real child process
// and a window lookup the test answers (at once, or when it chooses): the
// automatic start and its refusals, a pause that returns once paused, a
// resume in another window, a stop, and the wait for a worker that does not
// stop on the injected uptime clock.
#include "tests/Mirvak/recorder/WorkerFixture.h"
#include "tests/support/app/SavedSetup.h"

#include "Mirvak/detection/DetectionTargetChanged.h"
#include "Mirvak/detection/DetectionWindowUnavailable.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"

#include <functional>
#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The lookup answers with the first window unless a test changes it; the second stands for the
// window a meeting has moved to.
constexpr std::uint32_t windowA = 0x600007;
constexpr std::uint32_t windowB = 0x600099;

// Only the id and the tab title vary. Two calls with the same id and different tabs describe one
// occurrence whose target has changed, which is what the resume test relies on. The tab goes into
// the target, while the meeting's title comes from the evidence.
DetectionOccurrence occurrence(const std::string& id = "occurrence-1", const std::string& tab = "Meet - abc") {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 7;
    target.title = tab;
    target.tabActive = true;
    MeetingEvidence evidence("browser:chrome:tab-7", MeetingProvider::meet, "abc-defg-hij", MeetingSignal::joined,
                             "Weekly sync (detected)", "meet-dom/2.1.1", "joined", target, Date::now());
    return DetectionOccurrence(id, evidence, DetectionPhase::starting);
}

// How an operation ended: not yet, fine, or with which error.
struct Outcome {
    bool ended = false;
    std::exception_ptr error;
    // The callback holds a pointer to this object, so an Outcome must stay in place, neither moved
    // nor destroyed, until its operation has ended.
    RecorderStore::Completion completion() {
        return [this](std::exception_ptr failure) {
            ended = true;
            error = failure;
        };
    }
    // Gives text only for a DetectionInputError. Success and errors of other types both give
    // nullopt, so tests that need plain success compare `error` with nullptr instead.
    std::optional<std::string> message() const {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const DetectionInputError& refusal) {
            return refusal.description();
        } catch (...) {
        }
        return std::nullopt;
    }
    template <class E>
    bool failedWith() const {
        // An exception_ptr reveals its type only by being rethrown. Types derived from E match
        // too, and without an error nothing is thrown and the result is false.
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const E&) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

// Ties the three scripted sides together: the worker's behaviour, the occurrence detection reports
// as active, and the window lookup's answer. The store's resolver points into the fixture, so the
// store must not outlive it; the tests keep it as a local.
class DetectedRecording : public WorkerFixture {
protected:
    std::unique_ptr<RecorderStore> makeDetectedStore() {
        auto store = makeWorkerStore();
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.completed = true;
        setup.mode = DetectionMode::automatic;
        // An EXPECT is used because ASSERT macros return without a value, which a function
        // returning a store does not allow.
        EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
        RecordingOptions everything;
        everything.video = true;
        everything.microphone = true;
        everything.applicationAudio = true;
        everything.transcription = false;
        store->setRecordingOptions(everything);
        // Detection reports this occurrence as active, so a start for the default occurrence()
        // agrees with it. Tests of a changed target replace it, and tests of the real detector
        // reset it.
        detection->scripted = occurrence();
        // The window lookup answers with `answer`, or, while `held`, waits
        // for the test.
        store->detectedWindowResolver = [this](const DetectionOccurrence&) {
            // Both `held` and `answer` are read at each lookup, so a test can change them after
            // the store is made but must do so before the operation that looks up.
            ++lookups;
            // A promise can be answered only once, so each lookup gets a new one. The test's later
            // set_value therefore reaches the latest lookup, and an earlier one still waiting
            // would lose its promise.
            lookup = std::promise<std::uint32_t>();
            std::future<std::uint32_t> future = lookup.get_future();
            if (!held) {
                lookup.set_value(answer);
            }
            return future;
        };
        return store;
    }
    // Serves queued calls until the operation has ended.
    static bool ended(const Outcome& outcome) { return serveUntil([&] { return outcome.ended; }); }
    // Counts meetings by their manifests at any depth, adding 1 for each match and 0 otherwise.
    // The existence check is needed because the directory iterator throws when the library has not
    // been created, which is the normal state after a refused start.
    std::size_t folders() const {
        std::size_t count = 0;
        if (fs::exists(libraryRoot())) {
            for (const auto& entry : fs::recursive_directory_iterator(libraryRoot())) {
                count += entry.path().filename() == "manifest.json";
            }
        }
        return count;
    }

    std::uint32_t answer = windowA;
    bool held = false;
    std::promise<std::uint32_t> lookup;
    // Counts lookups over the fixture's whole life, so a test can show that a refusal came before
    // any window was looked for.
    int lookups = 0;
};

TEST_F(DetectedRecording, StartPauseResumeInAnotherWindowAndStop) {
    behave("started");
    auto store = makeDetectedStore();
    Outcome start;
    store->startDetectedRecording(occurrence(), start.completion());
    ASSERT_TRUE(ended(start));
    ASSERT_EQ(start.error, nullptr) << start.message().value_or("?");
    ASSERT_TRUE(store->activeDirectory());
    // Copied while the recording runs, so the events can still be read after the stop and the
    // resumed recording can be compared with the same folder.
    const fs::path meeting = *store->activeDirectory();
    EXPECT_EQ(store->currentDetectionID(), "occurrence-1");
    EXPECT_EQ(store->windowID(), windowA);
    // The reservation only covers the preparation. Once the recording runs it must be gone, or
    // later operations would find a start still in progress.
    EXPECT_EQ(store->startReservation(), std::nullopt);
    const Meeting manifest = Archive::read(meeting);
    EXPECT_EQ(manifest.title(), "Weekly sync (detected)");
    ASSERT_TRUE(manifest.detection);
    EXPECT_EQ(manifest.detection->startMode, "automatic");
    EXPECT_EQ(manifest.detection->occurrenceID, "occurrence-1");
    // A title taken from detection does not count as the user's edit, even though it was set when
    // the meeting was created.
    EXPECT_EQ(manifest.titleEditedByUser, std::nullopt);
    const auto launched = entries(meeting, "worker_launched");
    ASSERT_FALSE(launched.empty());
    EXPECT_EQ(launched.front()["fields"]["detectionID"], "occurrence-1");

    Outcome pause;
    store->pauseForDetection("occurrence-1", DetectionPause::hiddenWindow, pause.completion());
    // The pause must not complete inside the call: it returns only once the worker's end has been
    // served and the store really is paused.
    EXPECT_FALSE(pause.ended);
    ASSERT_TRUE(ended(pause));
    EXPECT_EQ(pause.error, nullptr);
    EXPECT_TRUE(store->isPaused());
    EXPECT_EQ(store->currentDetectionID(), "occurrence-1");
    EXPECT_EQ(entries(meeting, "stop_requested").back()["fields"]["reason"], "detection_pause_hidden_window");

    // The lookup now finds another window, but detection's script still names the old tab. The
    // resume carries the moved tab, so the two disagree and it must be refused.
    answer = windowB;
    Outcome resume;
    store->resumeForDetection(occurrence("occurrence-1", "Meet - abc (moved)"), resume.completion());
    ASSERT_TRUE(ended(resume));
    // The target changed: detection no longer counts it as current.
    EXPECT_TRUE(resume.failedWith<DetectionTargetChanged>());
    EXPECT_TRUE(store->isPaused());
    // The refused resume gives its reservation back and leaves the recording paused, which is what
    // lets the retry below begin.
    EXPECT_EQ(store->startReservation(), std::nullopt);

    // Bringing the script in line with the request is the only change before the retry. The same
    // resume now succeeds, in windowB.
    detection->scripted = occurrence("occurrence-1", "Meet - abc (moved)");
    Outcome retry;
    store->resumeForDetection(occurrence("occurrence-1", "Meet - abc (moved)"), retry.completion());
    ASSERT_TRUE(ended(retry));
    ASSERT_EQ(retry.error, nullptr) << retry.message().value_or("?");
    EXPECT_FALSE(store->isPaused());
    EXPECT_EQ(store->windowID(), windowB);
    // The resume continues in the same meeting folder instead of starting a second meeting.
    EXPECT_EQ(store->activeDirectory(), meeting);
    const auto kinds = eventKinds(meeting);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "resumed"), kinds.end());
    EXPECT_NE(readFile(meeting / "events.jsonl")
                  .find("Detection resumed capture in selected source; same session clock, explicit gap"),
              std::string::npos);

    Outcome stop;
    // The reason given here appears in the journal as a code: "Explicit leave" becomes
    // "detection_explicit_leave", just as the hidden window's pause became
    // "detection_pause_hidden_window".
    store->stopForDetection("occurrence-1", "Explicit leave", stop.completion());
    ASSERT_TRUE(ended(stop));
    EXPECT_EQ(stop.error, nullptr);
    EXPECT_EQ(store->process(), nullptr);
    EXPECT_EQ(store->currentDetectionID(), std::nullopt);
    EXPECT_EQ(entries(meeting, "stop_requested").back()["fields"]["reason"], "detection_explicit_leave");
}

// A detected meeting is named after what its window shows; its evidence
// keeps the window's title as it was seen.
TEST_F(DetectedRecording, TheMeetingIsNamedWithoutTheBrowsersName) {
    behave("started");
    auto store = makeDetectedStore();
    DetectionOccurrence seen = occurrence();
    seen.evidence.title = "Quarterly budget review \u2014 Mozilla Firefox";
    // Detection reports the same occurrence the start is given, so the changed title cannot make
    // the two disagree.
    detection->scripted = seen;
    Outcome start;
    store->startDetectedRecording(seen, start.completion());
    ASSERT_TRUE(ended(start));
    ASSERT_EQ(start.error, nullptr) << start.message().value_or("?");
    const Meeting manifest = Archive::read(*store->activeDirectory());
    EXPECT_EQ(manifest.title(), "Quarterly budget review");
    EXPECT_EQ(manifest.titleEditedByUser, std::nullopt);
    ASSERT_TRUE(manifest.detection);
    EXPECT_EQ(manifest.detection->evidence.title, "Quarterly budget review \u2014 Mozilla Firefox");
    Outcome stop;
    store->stopForDetection("occurrence-1", "Explicit leave", stop.completion());
    ASSERT_TRUE(ended(stop));
}

TEST_F(DetectedRecording, StartRefusalsChangeNothing) {
    // Columns: the row's name, what it changes first, and the message.
    struct Row {
        const char* name;
        std::function<void(RecorderStore&)> arrange;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"no input",
         [](RecorderStore& store) {
             RecordingOptions none;
             none.video = false;
             none.microphone = false;
             none.applicationAudio = false;
             none.transcription = false;
             store.setRecordingOptions(none);
         },
         "Select at least one recording input."},
        {"quitting", [](RecorderStore& store) { store.setIsQuitting(true); }, "Mirvak is quitting"},
        {"setup on screen", [](RecorderStore& store) { store.onboarding().present(); },
         "Recording setup verified."},
        {"paused recording", [](RecorderStore& store) { store.setIsPaused(true); },
         "Another recording is already active"},
        {"no window capture",
         [](RecorderStore& store) { store.setCaptureAccessCheck([] { return false; }); },
         "Verify screen recording and system audio in Settings → General → Recording permissions before "
         "enabling automatic recording."},
        {"microphone not authorised",
         [this](RecorderStore&) { microphoneAuthorized = false; },
         "Microphone access is required. Review Recording permissions in Settings → General; automatic detection "
         "will not repeatedly prompt."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share the fixture, and the microphone row turns this off there and not in its
        // store, so it is restored before each row.
        microphoneAuthorized = true;
        auto store = makeDetectedStore();
        row.arrange(*store);
        // Read after the row's arrangement and before the start, so the later comparison shows
        // what the refusal itself changed and not what the arrangement did.
        const auto reservation = store->startReservation();
        Outcome outcome;
        store->startDetectedRecording(occurrence(), outcome.completion());
        // No events are served between the call and this check: these refusals complete within the
        // call.
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.message(), row.message);
        EXPECT_EQ(store->currentDetectionID(), std::nullopt);
        EXPECT_EQ(store->startReservation(), reservation);
        // The count is never reset, so zero in each row means no refusal so far went as far as
        // looking up a window.
        EXPECT_EQ(lookups, 0);
        EXPECT_EQ(folders(), 0u);
    }
}

// A detected start its worker refuses before recording leaves no meeting,
// as a manual one does, and detection learns why.
TEST_F(DetectedRecording, AStartTheWorkerRefusesLeavesNoMeeting) {
    // The worker reports an error without ever reporting that it started, then exits with code 0.
    // A clean exit code alone must not make this pass for a recording.
    behave("error=At least 1 GB free is required to start.,exit=0");
    auto store = makeDetectedStore();
    Outcome start;
    store->startDetectedRecording(occurrence(), start.completion());
    ASSERT_TRUE(ended(start));
    // The start itself ends without an error, since a worker was launched. The refusal arrives
    // separately, as the store's problem.
    ASSERT_EQ(start.error, nullptr) << start.message().value_or("?");
    // The worker may be gone already, and its meeting with it.
    ASSERT_TRUE(waitForExit(*store));

    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->message, "At least 1 GB free is required to start.");
    EXPECT_EQ(store->currentDetectionID(), std::nullopt);
    EXPECT_EQ(folders(), 0u);
    // Stricter than the manifest count: a leftover folder without a manifest would also fail here.
    EXPECT_TRUE(!fs::exists(libraryRoot()) || fs::is_empty(libraryRoot()));
    bool listed = false;
    // Lists the archive again from disk, so the empty result does not depend on a listing made
    // before the meeting was removed.
    store->reloadArchive(false, [&] { listed = true; });
    ASSERT_TRUE(serveUntil([&] { return listed; }));
    EXPECT_TRUE(store->entries().empty());
    EXPECT_EQ(store->selection(), std::nullopt);
    EXPECT_EQ(detection->journalProblem(), std::nullopt);
}

TEST_F(DetectedRecording, WhatHappensDuringTheWindowLookup) {
    // Columns: the row's name, what happens while the lookup waits, and how
    // the start ends (a message, or the error type's check).
    struct Row {
        const char* name;
        std::function<void(RecorderStore&)> meanwhile;
        std::function<bool(const Outcome&)> expected;
    };
    const std::vector<Row> rows = {
        {"stop requested",
         [this](RecorderStore& store) {
             // The stop comes first and the window is answered afterwards. The start must notice
             // the cancellation when the lookup returns, and not launch a worker because a window
             // was found.
             store.requestStop(false, "user");
             lookup.set_value(windowA);
         },
         [](const Outcome& outcome) { return outcome.message() == "Capture preparation was cancelled"; }},
        {"quitting",
         [this](RecorderStore& store) {
             store.setIsQuitting(true);
             lookup.set_value(windowA);
         },
         [](const Outcome& outcome) { return outcome.message() == "Capture preparation was cancelled"; }},
        {"another occurrence active",
         [this](RecorderStore&) {
             // Detection moves on to another occurrence while the lookup waits, so the start must
             // compare its occurrence with the active one again after the answer.
             detection->scripted = occurrence("occurrence-2");
             lookup.set_value(windowA);
         },
         [](const Outcome& outcome) { return outcome.failedWith<DetectionTargetChanged>(); }},
        {"no window matches",
         [this](RecorderStore&) {
             // An error set on the promise must reach the completion with its type intact, which
             // failedWith then checks.
             lookup.set_exception(std::make_exception_ptr(DetectionWindowUnavailable()));
         },
         [](const Outcome& outcome) { return outcome.failedWith<DetectionWindowUnavailable>(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the start, since the resolver decides at lookup time whether to answer.
        held = true;
        auto store = makeDetectedStore();
        Outcome outcome;
        store->startDetectedRecording(occurrence(), outcome.completion());
        EXPECT_FALSE(outcome.ended);
        // The reservation and the detection id are already set while the lookup waits. They are
        // what keeps a second start out, and both must be cleared again when this one fails.
        EXPECT_TRUE(store->startReservation());
        EXPECT_EQ(store->currentDetectionID(), "occurrence-1");

        // Even the same occurrence is refused at once. The refusal must also come before a lookup,
        // which would replace the promise the first start is waiting on.
        Outcome second;
        store->startDetectedRecording(occurrence(), second.completion());
        ASSERT_TRUE(second.ended);
        EXPECT_EQ(second.message(), "Another recording is already active");

        row.meanwhile(*store);
        ASSERT_TRUE(ended(outcome));
        EXPECT_TRUE(row.expected(outcome));
        EXPECT_EQ(store->startReservation(), std::nullopt);
        EXPECT_EQ(store->currentDetectionID(), std::nullopt);
        EXPECT_EQ(store->process(), nullptr);
        EXPECT_EQ(folders(), 0u);
    }
}

TEST_F(DetectedRecording, APauseTheWorkerEndsAsARecordingIsReportedAsNotPaused) {
    // The worker ends its pause but reports its state as recording. The store must believe that
    // state and fail the pause instead of showing the recording as paused.
    behave("started,pause-state=recording");
    auto store = makeDetectedStore();
    Outcome start;
    store->startDetectedRecording(occurrence(), start.completion());
    ASSERT_TRUE(ended(start));
    ASSERT_EQ(start.error, nullptr);
    Outcome pause;
    store->pauseForDetection("occurrence-1", DetectionPause::manual, pause.completion());
    ASSERT_TRUE(ended(pause));
    EXPECT_EQ(pause.message(), "Capture could not be paused; check recording health");
    EXPECT_FALSE(store->isPaused());

    // A pause for an occurrence that is not the one being recorded completes at once without an
    // error.
    Outcome other;
    store->pauseForDetection("occurrence-9", DetectionPause::manual, other.completion());
    ASSERT_TRUE(other.ended);
    EXPECT_EQ(other.error, nullptr);
}

TEST_F(DetectedRecording, AWorkerThatDoesNotStopBlocksTheTransitionOnceTheWaitRunsOut) {
    behave("started,ignore-commands,ignore-term");
    auto store = makeDetectedStore();
    Outcome start;
    store->startDetectedRecording(occurrence(), start.completion());
    ASSERT_TRUE(ended(start));
    ASSERT_EQ(start.error, nullptr);
    Outcome stop;
    store->stopForDetection("occurrence-1", "Explicit leave", stop.completion());
    EXPECT_FALSE(stop.ended);
    // Advanced only after the stop has begun its wait. The clock is the injected one, so the limit
    // is reached without waiting that long in real time.
    uptime += RecorderStore::workerExitWaitLimit; // the wait's limit is reached
    ASSERT_TRUE(ended(stop));
    EXPECT_EQ(stop.message(), "Capture worker did not stop; automatic transition is blocked");
    // This worker ignores both commands and termination, so the test has to kill it and serve its
    // exit before the store goes.
    store->process()->kill();
    ASSERT_TRUE(waitForExit(*store));
}

// A worker that hangs on a stop, on the clocks of a real run: the injected
// uptime follows the real seconds the stop timeout and the kill run on. A
// worker that dies of its termination is reconciled before detection's wait
// gives up; one that outlives it makes the wait refuse while it still runs,
// and is killed only after that. Neither end blames access to the screen.
TEST_F(DetectedRecording, AHungWorkerIsEndedOrRefusedWithoutBlamingAccess) {
    // An empty refusal means the stop succeeds because the worker dies of its termination; a text
    // means detection's wait gives up first.
    const struct {
        const char* name;
        const char* behaviour;
        std::optional<std::string> refusal;
    } rows[] = {
        {"diesOfItsTermination", "started,ignore-commands", std::nullopt},
        {"outlivesItsTermination", "started,ignore-commands,ignore-term",
         "Capture worker did not stop; automatic transition is blocked"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        behave(row.behaviour);
        auto store = makeDetectedStore();
        Outcome start;
        store->startDetectedRecording(occurrence(), start.completion());
        ASSERT_TRUE(ended(start));
        ASSERT_EQ(start.error, nullptr);
        ASSERT_FALSE(store->onboarding().sourceVerificationFailed());
        const fs::path meeting = *store->activeDirectory();

        const double launched = uptime;
        const auto realStart = std::chrono::steady_clock::now();
        const auto followRealTime = [&] {
            // Computed from a fixed base and not added to, so repeated calls do not accumulate:
            // with `launched` at 100, a call 2.5 real seconds later gives 102.5 however many calls
            // came before.
            uptime = launched + std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        };
        Outcome stop;
        store->stopForDetection("occurrence-1", "Explicit leave", stop.completion());
        ASSERT_TRUE(serveUntil(
            [&] {
                // The clock is moved within the condition, so every check of the wait sees the
                // uptime that belongs to the real time passed.
                followRealTime();
                return stop.ended;
            },
            std::chrono::seconds(60)));
        EXPECT_EQ(stop.message(), row.refusal);
        // In the first row the worker is already gone when the stop completes. In the second the
        // refusal must arrive while the worker still runs.
        EXPECT_EQ(store->process() != nullptr, row.refusal.has_value()) << "the worker runs while it is refused";
        // The clock has to keep following real time here, since the second row's worker is killed
        // only later. The first row meets the condition at once.
        ASSERT_TRUE(serveUntil(
            [&] {
                followRealTime();
                return !store->process();
            },
            std::chrono::seconds(60)));
        // Both rows log a single timeout and an end by signal, whether the worker died of its
        // termination or had to be killed.
        EXPECT_EQ(entries(meeting, "worker_stop_timeout").size(), 1u);
        EXPECT_EQ(entries(meeting, "worker_terminated").at(0)["fields"]["terminationReason"], "uncaught_signal");
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->title, "Recording Stopped Unexpectedly");
        EXPECT_FALSE(store->onboarding().sourceVerificationFailed());
        EXPECT_NE(store->onboarding().statusMessage(), "Screen recording and system audio must be verified.");
    }
}

TEST_F(DetectedRecording, ResumeRefusals) {
    behave("started");
    auto store = makeDetectedStore();
    Outcome notPaused;
    store->resumeForDetection(occurrence(), notPaused.completion());
    // Checked without serving events, as nothing has been started and the refusal comes within the
    // call.
    EXPECT_EQ(notPaused.message(), "Paused recording is unavailable; start a new recording");

    Outcome start;
    store->startDetectedRecording(occurrence(), start.completion());
    ASSERT_TRUE(ended(start));
    Outcome pause;
    store->pauseForDetection("occurrence-1", DetectionPause::manual, pause.completion());
    ASSERT_TRUE(ended(pause));
    ASSERT_TRUE(store->isPaused());

    // Held only from here on, so the start above got its window at once and the resume below
    // waits.
    held = true;
    Outcome first;
    store->resumeForDetection(occurrence(), first.completion());
    // The second resume must be refused before it looks up a window, or its new promise would
    // replace the one the first still waits for.
    Outcome second;
    store->resumeForDetection(occurrence(), second.completion());
    EXPECT_EQ(second.message(), "Capture preparation is already in progress");
    store->requestStop(false, "user"); // finalises the paused recording
    // The window is answered only after the stop, so the first resume must end as cancelled even
    // though a window was found.
    lookup.set_value(windowA);
    ASSERT_TRUE(ended(first));
    EXPECT_EQ(first.message(), "Capture resume was cancelled");
    EXPECT_EQ(store->startReservation(), std::nullopt);
}

// Detection gives up on a recording whose worker does not stop in time
// (its stop failed); the user's Stop then goes to the worker itself.
TEST_F(DetectedRecording, TheUsersStopReachesAWorkerDetectionGaveUpOn) {
    behave("started,ignore-commands,ignore-term");
    auto store = makeDetectedStore();
    OnboardingConfiguration setup = store->onboarding().configuration();
    // With a browser meeting as the evidence, the setup must include browser meetings. The two
    // assertions below check that the real detector is in automatic mode and ready before it is
    // given anything.
    setup.requirements.browserMeetings = true;
    store->onboarding().setConfiguration(setup);
    detection->scripted.reset(); // the real detector decides
    ASSERT_EQ(detection->preferences().mode, DetectionMode::automatic);
    ASSERT_EQ(detection->readinessReason(), std::nullopt);

    MeetingEvidence joined = occurrence().evidence;
    detection->receive(joined, 0);
    ASSERT_TRUE(detection->active());
    // The real detector makes its own occurrence, so its id is read from there and not assumed to
    // be "occurrence-1".
    const std::string id = detection->active()->id;
    // Waits for both sides: the store has a worker, and detection has learned that the capture
    // runs.
    ASSERT_TRUE(serveUntil([&] { return store->process() && detection->active()->captureRunning; }));
    EXPECT_EQ(store->currentDetectionID(), id);
    const fs::path meeting = *store->activeDirectory();

    // The same evidence with only its signal changed, so the detector ties the leave to the
    // meeting it is following.
    MeetingEvidence left = joined;
    left.signal = MeetingSignal::left;
    detection->receive(left, 0);
    // Seeing the command in the worker's log shows the stop was sent before the clock is moved.
    // Moved earlier, the clock would also shift the start of the wait, which would then not run
    // out.
    ASSERT_TRUE(serveUntil([&] { return readFile(meeting / "worker.log").find("command stop") != std::string::npos; }));
    uptime += RecorderStore::workerExitWaitLimit; // the recorder's wait runs out
    ASSERT_TRUE(serveUntil([&] { return !detection->active(); }));
    EXPECT_EQ(store->currentDetectionID(), id); // the worker records on
    ASSERT_TRUE(store->process());

    // Detection follows nothing any more, so this stop cannot go through it and must reach the
    // worker directly. The id and the phase change within the call, before the worker responds.
    store->stop(false);
    EXPECT_EQ(store->currentDetectionID(), std::nullopt);
    EXPECT_EQ(store->phase(), "Stopping");
    ASSERT_TRUE(serveUntil([&] {
        const std::string log = readFile(meeting / "worker.log");
        const auto first = log.find("command stop");
        // The first stop command is detection's. The search resumes one character past it, so only
        // a second command, the user's, satisfies the wait.
        return first != std::string::npos && log.find("command stop", first + 1) != std::string::npos;
    }));
    store->process()->kill();
    ASSERT_TRUE(waitForExit(*store));
}

// The user's Pause and Stop of a recording detection follows go to the
// detector, which pauses and stops it through the recorder.
TEST_F(DetectedRecording, TheUsersPauseAndStopGoThroughDetection) {
    behave("started");
    auto store = makeDetectedStore();
    OnboardingConfiguration setup = store->onboarding().configuration();
    setup.requirements.browserMeetings = true;
    store->onboarding().setConfiguration(setup);
    detection->scripted.reset();

    detection->receive(occurrence().evidence, 0);
    ASSERT_TRUE(detection->active());
    ASSERT_TRUE(serveUntil([&] { return store->process() && detection->active()->captureRunning; }));
    const fs::path meeting = *store->activeDirectory();

    store->stop(true);
    // The store and the detector are both awaited, because each must arrive at paused before the
    // stop below is made.
    ASSERT_TRUE(serveUntil([&] { return store->isPaused() && detection->active()->phase == DetectionPhase::paused; }));
    // The reason carries detection's prefix, which shows that the user's pause was carried out by
    // the detector and not sent straight to the worker.
    EXPECT_EQ(entries(meeting, "stop_requested").back()["fields"]["reason"], "detection_pause_manual");
    EXPECT_EQ(detection->active()->pause, DetectionPause::manual);

    // The same call with false ends the recording instead of pausing it. The meeting must end up
    // finalized even though it was paused when the stop came.
    store->stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store->isRecording() && !detection->active(); }));
    EXPECT_EQ(store->currentDetectionID(), std::nullopt);
    EXPECT_EQ(Archive::read(meeting).state, SessionState::finalized);
    // The key joins the evidence's provider and meeting code, "meet" and "abc-defg-hij". The
    // meeting the user stopped is held as suppressed, although its last evidence still said
    // joined.
    EXPECT_EQ(detection->suppressedKeys(), std::set<std::string>{"meet:abc-defg-hij"});
}

} // namespace
} // namespace mirvak::test
