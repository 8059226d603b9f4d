// Recording control with a fake worker in a real child process: the manual
// start, pause, resume as a new capture epoch, and the stop of a paused
// recording, which the recorder finalises alone.

#include "tests/Mirvak/recorder/WorkerFixture.h"
#include "tests/support/app/SavedSetup.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/search/SemanticSearchValues.h"
#include "tests/support/FileContents.h"

#include <gmock/gmock.h>

#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;

// The tests take a RecorderStore through starts, pauses, resumes and stops, and compare its own
// state with what the meeting's folder holds: the manifest, the capture request and the event
// journal. A test scripts the worker with behave before the start that launches it. The worker is
// another process, so its effects are awaited with serveUntil or waitForExit, whereas what the
// store does by itself is checked straight after the call. The microphone-only options let a start
// succeed without a window.
RecordingOptions microphoneOnly() {
    RecordingOptions options;
    options.microphone = true;
    return options;
}

class RecorderRecording : public WorkerFixture {
protected:
    // A store whose setup is complete and records the microphone only, so
    // that no window is needed.
    std::unique_ptr<RecorderStore> readyStore(const fs::path& executable = fakeWorker()) {
        auto store = makeWorkerStore(executable);
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.completed = true;
        // EXPECT and not ASSERT, here and in startAndPause: a fatal assertion returns without a
        // value, which a function with a result does not allow.
        EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
        store->setRecordingOptions(microphoneOnly());
        return store;
    }

    // Starts, waits for the worker's start, pauses and waits for the pause.
    fs::path startAndPause(RecorderStore& store) {
        // The empty second argument makes the start use the store's own recording options. A last
        // argument of true marks a start from the views, which opens the setup where this one
        // would raise an alert.
        store.startRecording(false, std::nullopt, false);
        // The streamed message is evaluated only if the check fails, that is, when there is a
        // problem to read.
        EXPECT_FALSE(store.problem()) << store.problem()->message;
        // Waits until the worker has reported its start, so the pause below meets a running
        // capture and not one still being launched.
        EXPECT_TRUE(serveUntil([&] { return store.phase() == "Recording · verifying"; }));
        const fs::path folder = *store.activeDirectory();
        store.stop(true);
        // A pause ends the worker process. The meeting stays active without one, and a resume
        // launches another.
        EXPECT_TRUE(waitForExit(store));
        EXPECT_TRUE(store.isPaused());
        return folder;
    }
};

TEST_F(RecorderRecording, ManualStartLaunchesTheWorkerForANewMeeting) {
    behave("started");
    auto store = readyStore();
    store->setTitle("  Planning  ");
    store->startRecording(false, std::nullopt, false);
    // No events have been processed since the start, so these checks see what startRecording does
    // before it returns: the worker is launched, the reservation is given back, and the phase
    // still waits for the worker's report.
    ASSERT_NE(store->process(), nullptr);
    EXPECT_EQ(store->phase(), "Starting capture");
    EXPECT_FALSE(store->startReservation()); // released once the worker runs
    EXPECT_TRUE(store->isRecording());
    EXPECT_TRUE(detection->machine().manualCaptureBusy());
    const fs::path folder = *store->activeDirectory();
    const Meeting meeting = Archive::read(folder);
    // The typed title is stored with its outer spaces; it is not trimmed on the way to the
    // manifest.
    EXPECT_EQ(meeting.title(), "  Planning  ");
    EXPECT_TRUE(meeting.titleEditedByUser);
    EXPECT_EQ(store->selection(), meeting.id());
    const auto request = CaptureRequest::fromJSON(json::parse(readFile(folder / "capture-request.json")));
    EXPECT_EQ(request.recordingOptions, microphoneOnly());
    EXPECT_EQ(request.microphoneIDs, std::vector<std::string>{"mic-a"});
    EXPECT_EQ(store->title(), "  Planning  "); // the running recording's title stays shown
    store->stop(false);
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_EQ(store->phase(), "Ready");
    EXPECT_FALSE(detection->machine().manualCaptureBusy());
    EXPECT_EQ(Archive::read(folder).state, SessionState::finalized);
    // The next recording is not named after this one.
    EXPECT_EQ(store->title(), "");
}

// A meeting started on a window is named after what the window shows, not
// after the browser or meeting tool around it; a typed title is kept as
// typed, whatever it holds.
TEST_F(RecorderRecording, AWindowsTitleNamesTheMeetingWithoutTheBrowser) {
    struct Case {
        const char* windowTitle;
        const char* typed;
        const char* meetingTitle;
        bool typedByUser;
    };
    // A typed title of nothing but white space, as in the second row, counts as none, so the
    // window names the meeting and titleEditedByUser stays false. In the last row the same kind of
    // suffix survives because the user typed it. A window that shows just a meeting code gets a
    // general name instead.
    const std::vector<Case> cases = {
        // window title                                       typed title            meeting title
        {"Quarterly budget review \u2014 Mozilla Firefox", "", "Quarterly budget review", false},
        {"Quarterly budget review - Chromium", " \n ", "Quarterly budget review", false},
        {"Standup | Microsoft Teams", "", "Standup", false},
        {"abc-defg-hij - Google Chrome", "", "Google Meet call", false},
        {"Design critique", "", "Design critique", false},
        {"Quarterly budget review \u2014 Mozilla Firefox", "Budget \u2014 Mozilla Firefox",
         "Budget \u2014 Mozilla Firefox", true},
    };
    behave("started");
    auto store = readyStore();
    constexpr std::uint32_t window = 0x500003;
    // One store serves all the cases, so each round sets the window and title afresh and waits for
    // its worker to exit before the next start. The options still select the microphone alone; the
    // window is here for its title.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.windowTitle);
        store->setWindows({WindowChoice{window, item.windowTitle, "Browser"}});
        store->setWindowID(window);
        store->setTitle(item.typed);
        store->startRecording(false, std::nullopt, false);
        ASSERT_FALSE(store->problem()) << store->problem()->message;
        ASSERT_TRUE(store->activeDirectory());
        const Meeting meeting = Archive::read(*store->activeDirectory());
        EXPECT_EQ(meeting.title(), item.meetingTitle);
        EXPECT_EQ(meeting.titleEditedByUser, item.typedByUser);
        store->stop(false);
        ASSERT_TRUE(waitForExit(*store));
    }
}

// The kernel's folders, except that listing the library's root waits
// until released: the start-up listing held at will.
class HeldRootFolders : public LibraryFolders {
public:
    explicit HeldRootFolders(fs::path root) : root_(std::move(root)) {}
    // Blocks the thread that lists, and only for the root itself; folders below it are listed at
    // once. After the release the shared future stays ready, so later listings of the root do not
    // wait.
    int list(int folder, const fs::path& location, std::vector<std::string>& names) const override {
        if (location == root_) {
            released_.wait();
        }
        return LibraryFolders::list(folder, location, names);
    }
    void release() {
        // A promise can be fulfilled once, and a second set_value throws. The release comes from
        // the test, from its guard at the end and from the destructor, so the flag lets just the
        // first through.
        if (!released_flag_.exchange(true)) {
            release_.set_value();
        }
    }
    ~HeldRootFolders() override { release(); }

private:
    std::atomic<bool> released_flag_ = false;
    fs::path root_;
    // Must stay above `released_`: members are initialised in the order they are declared, and the
    // future is taken from this promise.
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

// The start-up repair runs off the GUI thread; a recording started before
// it reached the library is not "repaired" into an incomplete meeting.
TEST_F(RecorderRecording, TheStartUpRepairLeavesARecordingStartedMeanwhileAlone) {
    behave("started");
    fs::create_directories(libraryRoot());
    auto folders = std::make_shared<HeldRootFolders>(libraryRoot());
    auto store = makeWorkerStoreReadThrough(folders);
    // However the test ends, the listing is let go before the store goes.
    const std::unique_ptr<HeldRootFolders, void (*)(HeldRootFolders*)> releaseAtEnd(
        folders.get(), [](HeldRootFolders* held) { held->release(); });
    // readyStore makes a store of its own, so the setup is completed by hand here on the store
    // that reads through the held folders.
    OnboardingConfiguration setup = store->onboarding().configuration();
    setup.completed = true;
    store->onboarding().setConfiguration(setup);
    store->setRecordingOptions(microphoneOnly());
    store->startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store->problem()) << store->problem()->message;
    ASSERT_TRUE(store->activeDirectory());
    const fs::path folder = *store->activeDirectory();
    ASSERT_TRUE(serveUntil([&] { return store->phase() == "Recording · verifying"; }));
    // Shows that the order the test is about really occurred: the recording already runs while the
    // start-up listing still waits at the root.
    EXPECT_FALSE(store->archiveLoaded());

    folders->release();
    ASSERT_TRUE(serveUntil([&] { return store->archiveLoaded() && !store->entries().empty(); }));
    // A repair would have left the meeting incomplete and a "recovered" entry in its journal. The
    // manifest must still say that it is being recorded.
    EXPECT_EQ(Archive::read(folder).state, SessionState::recording);
    EXPECT_TRUE(entries(folder, "recovered").empty());
    EXPECT_TRUE(store->archiveProblems().empty());
    store->stop(false);
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_EQ(Archive::read(folder).state, SessionState::finalized);
}

TEST_F(RecorderRecording, AStartWhoseWorkerCannotStartLeavesTheFolderRecoveredAndSelected) {
    // The meeting's folder is made before the worker is launched, so a launch that fails leaves a
    // meeting behind. It becomes incomplete and is listed, unlike the meeting of a worker that ran
    // and refused the start.
    auto store = readyStore(folder.path() / "no-such-worker");
    store->startRecording(false, std::nullopt, false);
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Recording Couldn’t Start");
    EXPECT_THAT(store->problem()->message, HasSubstr("No such file or directory"));
    EXPECT_EQ(store->phase(), "Ready");
    EXPECT_FALSE(store->activeDirectory());
    EXPECT_FALSE(store->startReservation());
    EXPECT_FALSE(store->isRecording());
    EXPECT_FALSE(detection->machine().manualCaptureBusy());
    // The list is refreshed after startRecording has returned, so the row has to be waited for,
    // while the problem and the phase are already set.
    ASSERT_TRUE(processEventsUntil([&] { return store->entries().size() == 1u; }));
    EXPECT_EQ(store->entries()[0].meeting.state, SessionState::incomplete);
    EXPECT_EQ(store->selection(), store->entries()[0].id());
    // The setup no longer trusts the sources it had verified.
    EXPECT_TRUE(store->onboarding().sourceVerificationFailed());
    EXPECT_EQ(store->onboarding().problem(), store->problem()->message);
}

// The meeting folders below the library's root.
std::vector<fs::path> meetingFolders(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code error;
    // Errors end the walk and are not thrown, so a library root that does not exist gives an empty
    // list. Meetings lie inside day folders, hence the recursive search.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == "manifest.json") {
            found.push_back(it->path().parent_path());
        }
    }
    return found;
}

// What a start leaves once its worker has ended by itself. A worker that
// refuses the start (its "error" before any "started") with nothing
// recorded leaves no meeting, and the alert and the indicator say why; a
// worker that had started, had committed a segment or had left any other
// file keeps its meeting. Every failure but too little free space may
// mean lost access, so the setup withdraws its verification of the
// sources; a volume too full to start on says nothing of access. Columns:
// name; the fake worker's behaviour; the alert's message; whether the
// meeting stays; whether the setup's verification is withdrawn.
TEST_F(RecorderRecording, AStartItsWorkerRefusesLeavesNoMeeting) {
    // The exit status does not decide: the refusals end with 0 as well as with 1. What counts is a
    // reason from the worker together with no start and no file left. So "segment" or a partial
    // media file keeps the meeting even without "started", and so does a bare "exit=1", which
    // gives no reason.
    const struct Row {
        const char* name;
        const char* behaviour;
        const char* message;
        bool kept;
        bool withdrawsVerification;
    } rows[] = {
        {"refusedForFreeSpace", "error=At least 1 GB free is required to start.,exit=0",
         "At least 1 GB free is required to start.", false, false},
        {"refusedWithAFailedStatus", "error=Selected window no longer exists. Refresh the window list.,exit=1",
         "Selected window no longer exists. Refresh the window list.", false, true},
        {"refusedByTheWindow", "error=The window to record does not exist.,exit=0",
         "The window to record does not exist.", false, true},
        {"failedAfterItsStart", "started,error=The microphone went away,exit=1", "The microphone went away", true,
         true},
        {"failedAfterASegment", "started,segment,error=Archive write failed: disk full,exit=1",
         "Archive write failed: disk full", true, true},
        {"segmentWithoutItsStart", "segment,error=Archive write failed: disk full,exit=1",
         "Archive write failed: disk full", true, true},
        {"mediaLeftWithoutItsStart", "file=microphone-1.partial.mov,error=Archive write failed: disk full,exit=1",
         "Archive write failed: disk full", true, true},
        // Without a reason from the worker it is no refusal.
        {"endedWithoutAReason", "exit=1",
         "Recording stopped unexpectedly. Nothing of it could be saved: its first part was not finished. Choose New "
         "Recording to record again.",
         true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        behave(row.behaviour);
        // Declared outside the block because they are needed after the store in it has been
        // destroyed, when the library is opened again.
        fs::path folder;
        std::string meetingID;
        {
            auto store = readyStore();
            store->setTitle("Budget review");
            store->startRecording(false, std::nullopt, false);
            ASSERT_FALSE(store->problem()) << store->problem()->message;
            ASSERT_TRUE(store->activeDirectory());
            folder = *store->activeDirectory();
            // The folder and its manifest already exist here, before any word from the worker has
            // been handled. The refused rows must therefore remove something that was there.
            meetingID = Archive::read(folder).id();
            ASSERT_TRUE(waitForExit(*store));

            ASSERT_TRUE(store->problem());
            EXPECT_EQ(store->problem()->title, "Recording Stopped Unexpectedly");
            EXPECT_EQ(store->problem()->message, row.message);
            ASSERT_TRUE(store->recordingIndicator().currentNotice());
            EXPECT_EQ(store->recordingIndicator().currentNotice()->status, RecordingIndicatorStatus::failed);
            EXPECT_EQ(store->recordingIndicator().currentNotice()->meetingTitle, "Budget review");
            EXPECT_EQ(store->phase(), "Ready");
            EXPECT_FALSE(store->activeDirectory());
            // The typed title stays for the next start unless a meeting took it.
            EXPECT_EQ(store->title(), row.kept ? "" : "Budget review");
            EXPECT_EQ(store->onboarding().sourceVerificationFailed(), row.withdrawsVerification);
            // The setup repeats the alert's text when it withdraws its verification. After the
            // refusal for free space it has no problem at all.
            EXPECT_EQ(store->onboarding().problem(),
                      row.withdrawsVerification ? std::optional<std::string>(row.message) : std::nullopt);

            EXPECT_EQ(fs::exists(folder), row.kept);
            // The day folder made for it goes with it.
            EXPECT_EQ(fs::exists(folder.parent_path()), row.kept);
            EXPECT_EQ(meetingFolders(libraryRoot()).size(), row.kept ? 1u : 0u);
            bool listed = false;
            // Lists the folders afresh, so the check does not rest on rows the store already held
            // in memory.
            store->reloadArchive(false, [&] { listed = true; });
            ASSERT_TRUE(serveUntil([&] { return listed; }));
            EXPECT_EQ(store->entries().size(), row.kept ? 1u : 0u);
            EXPECT_EQ(store->selection(), row.kept ? std::optional<std::string>(meetingID) : std::nullopt);
        }
        // Nor does the library list it once opened again.
        auto reopened = makeWorkerStore();
        EXPECT_EQ(reopened->entries().size(), row.kept ? 1u : 0u);
        if (row.kept && reopened->entries().size() == 1u) {
            EXPECT_EQ(reopened->entries()[0].id(), meetingID);
            EXPECT_EQ(reopened->entries()[0].meeting.state, SessionState::incomplete);
            // The rows whose script names "segment" expect one segment in the manifest.
            // "mediaLeftWithoutItsStart" leaves a partial file, which keeps the meeting but does
            // not count as a segment, so it expects none.
            EXPECT_EQ(reopened->entries()[0].meeting.segments.size(),
                      std::string(row.behaviour).find("segment") != std::string::npos ? 1u : 0u);
        }
        // The store is closed before its library is deleted, and the next row begins with an empty
        // one.
        reopened.reset();
        removeLibrary();
    }
}

// The real worker on a library whose volume has less than 1 GB free.
TEST_F(RecorderRecording, AStartRefusedForFreeSpaceLeavesNoMeetingInTheLibrary) {
    fs::create_directories(libraryRoot());
    // A volume of 16 MB is far below the 1 GB that a start needs. Mounting takes privileges that
    // many environments do not give, and without them the test is skipped, not failed.
    if (::mount("tmpfs", libraryRoot().c_str(), "tmpfs", 0, "size=16m,mode=0700") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    // Unmounts however the test ends, even after a failed ASSERT. It is declared before the
    // store's block, so the store is gone by then, and MNT_DETACH takes the volume away even if
    // something still has a file open on it. The deleter also frees the path, which is a copy of
    // its own.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> unmount(
        new fs::path(libraryRoot()), [](const fs::path* volume) {
            ::umount2(volume->c_str(), MNT_DETACH);
            delete volume;
        });
    {
        auto store = readyStore(MIRVAK_EXECUTABLE);
        store->setTitle("Budget review");
        store->startRecording(false, std::nullopt, false);
        ASSERT_FALSE(store->problem()) << store->problem()->message;
        ASSERT_TRUE(store->activeDirectory());
        const fs::path folder = *store->activeDirectory();
        ASSERT_TRUE(waitForExit(*store));

        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->message, "At least 1 GB free is required to start.");
        ASSERT_TRUE(store->recordingIndicator().currentNotice());
        EXPECT_EQ(store->recordingIndicator().currentNotice()->status, RecordingIndicatorStatus::failed);
        EXPECT_EQ(store->recordingIndicator().currentNotice()->meetingTitle, "Budget review");
        EXPECT_EQ(store->title(), "Budget review");
        EXPECT_FALSE(store->onboarding().sourceVerificationFailed());
        EXPECT_FALSE(fs::exists(folder));
        // The root is the mount point and stays; nothing may remain inside it, not even the day
        // folder.
        EXPECT_TRUE(fs::is_empty(libraryRoot()));
        bool listed = false;
        store->reloadArchive(false, [&] { listed = true; });
        ASSERT_TRUE(serveUntil([&] { return listed; }));
        EXPECT_TRUE(store->entries().empty());
    }
    // The volume is still mounted here, so a new store reads the same library and must find no
    // meeting either.
    EXPECT_TRUE(makeWorkerStore()->entries().empty());
}

// A start closes whichever guide is open: the browser guide or a
// permission's guide.
TEST_F(RecorderRecording, AManualStartClosesTheSetupGuides) {
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "browserGuide" : "permissionGuide");
        behave("started");
        auto store = readyStore();
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.requirements.browserMeetings = true;
        ASSERT_TRUE(useSavedSetup(store->onboarding(), setup));
        if (browser) {
            store->onboarding().showBrowserGuide();
            ASSERT_TRUE(store->onboarding().browserGuidePresented());
        } else {
            store->onboarding().showPermissionGuide();
            ASSERT_TRUE(store->onboarding().guidedPermission());
        }
        store->startRecording(false, std::nullopt, false);
        // The start may fail without setting a problem, so the message is read only if there is
        // one.
        ASSERT_TRUE(store->isRecording()) << (store->problem() ? store->problem()->message : "");
        EXPECT_FALSE(store->onboarding().browserGuidePresented());
        EXPECT_FALSE(store->onboarding().guidedPermission());
        EXPECT_FALSE(store->onboarding().configuration().permissionGuideToResume);
        store->stop(false);
        ASSERT_TRUE(waitForExit(*store));
    }
}

TEST_F(RecorderRecording, StartRefusals) {
    auto store = readyStore();
    // Default options select no input. Passed to the start, they take the place of the store's
    // microphone-only options for this one call.
    RecordingOptions none;
    store->startRecording(false, none, false);
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Can’t Start Recording");
    EXPECT_EQ(store->problem()->message, "Select at least one recording input.");

    store->setProblem(std::nullopt);
    // Without a sound server the microphone counts as not permitted. The start is then refused
    // before any worker is launched.
    desktop.soundServer = false; // microphone access gone
    store->startRecording(false, std::nullopt, false);
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Mirvak Couldn’t Finish That");
    EXPECT_EQ(store->problem()->message, "Microphone permission is required for this recording.");
    EXPECT_FALSE(store->process());
    EXPECT_EQ(store->phase(), "Ready");

    // From the views, the setup opens instead of an alert, and only that:
    // what the user was looking at and the chosen window stay.
    store->setProblem(std::nullopt);
    store->setWindowID(7);
    // This id belongs to no meeting; it is only there to show that a refused start leaves the
    // selection as it found it.
    store->setSelection("8C1F1A52-5B0E-4E0B-9B0A-3F4C7E1D2A10");
    store->startRecording(false, std::nullopt, true);
    EXPECT_FALSE(store->problem());
    EXPECT_TRUE(store->onboarding().isPresented());
    EXPECT_FALSE(store->isRecording());
    EXPECT_EQ(store->selection(), "8C1F1A52-5B0E-4E0B-9B0A-3F4C7E1D2A10");
    EXPECT_EQ(store->windowID(), 7u);
    // A refused start makes no folder: the library's root is either still missing or empty.
    EXPECT_FALSE(fs::exists(libraryRoot()) && !fs::is_empty(libraryRoot()));

    // Closes the setup again, so that finding it open below is the work of the second start. This
    // time the archive is shown and nothing is selected, and that has to stay too.
    store->onboarding().dismiss();
    store->setSelection(std::nullopt);
    store->setArchivePresented(true);
    store->startRecording(false, std::nullopt, true);
    EXPECT_TRUE(store->onboarding().isPresented());
    EXPECT_TRUE(store->archivePresented());
    EXPECT_EQ(store->windowID(), 7u);
}

TEST_F(RecorderRecording, PauseThenResumeStartsANewCaptureEpoch) {
    behave("started");
    auto store = readyStore();
    const fs::path folder = startAndPause(*store);
    // Taken as a copy before the resume, which gives the new worker another generation.
    const Uuid firstGeneration = store->workerGeneration();
    EXPECT_EQ(store->phase(), "Paused");
    EXPECT_EQ(store->process(), nullptr);
    EXPECT_EQ(Archive::read(folder).state, SessionState::paused);
    ASSERT_TRUE(store->recordingIndicator().currentNotice());
    EXPECT_EQ(store->recordingIndicator().currentNotice()->status, RecordingIndicatorStatus::paused);
    // The journal keeps its fields as text, so the flag is the string "true" and not a JSON
    // boolean.
    const auto pauseRequest = entries(folder, "stop_requested").at(0)["fields"];
    EXPECT_EQ(pauseRequest["pause"], "true");

    // What changed while paused goes into the next request; what the
    // meeting was started with stays.
    const auto firstRequest = CaptureRequest::fromJSON(json::parse(readFile(folder / "capture-request.json")));
    store->setSelectedMics({"mic-b"});
    store->setWindowID(4242);
    // With the options in memory cleared, the resume has to find those the meeting was started
    // with elsewhere. Both the new request and the store's active options must match the first
    // request again.
    store->setActiveRecordingOptions(std::nullopt);
    store->resumeRecording();
    ASSERT_NE(store->process(), nullptr) << (store->problem() ? store->problem()->message : "");
    EXPECT_FALSE(store->isPaused());
    EXPECT_EQ(store->phase(), "Starting capture");
    EXPECT_NE(store->workerGeneration(), firstGeneration);
    EXPECT_EQ(Archive::read(folder).state, SessionState::recording);
    const auto request = CaptureRequest::fromJSON(json::parse(readFile(folder / "capture-request.json")));
    EXPECT_EQ(request.windowID, 4242u);
    EXPECT_EQ(request.microphoneIDs, std::vector<std::string>{"mic-b"});
    EXPECT_EQ(request.quality, firstRequest.quality);
    EXPECT_EQ(request.recordingOptions, firstRequest.recordingOptions);
    EXPECT_EQ(store->activeRecordingOptions(), firstRequest.recordingOptions);
    const auto events = eventKinds(folder);
    EXPECT_EQ(std::count(events.begin(), events.end(), "resumed"), 1);
    const std::string journalText = readFile(folder / "events.jsonl");
    EXPECT_THAT(journalText, HasSubstr("New capture epoch; pause remains a timeline gap"));
    // Two launches for one meeting, each under its own generation, which tells the entries of the
    // first worker from those of the second.
    const auto launched = entries(folder, "worker_launched");
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_NE(launched[0]["fields"]["generation"], launched[1]["fields"]["generation"]);

    store->stop(false);
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_EQ(Archive::read(folder).state, SessionState::finalized);
}

// A stop of a paused recording: no worker, no command, no timeout; the
// recorder finalises the folder. Columns: name, whether the request is a
// pause, the manifest's warnings and segments (or removed), the manifest
// state and indicator outcome expected, the alert expected.
TEST_F(RecorderRecording, AnyRequestFinalisesAPausedRecording) {
    // With warnings the manifest ends as incomplete in both rows, and the segment decides the
    // notice: one saved segment gives savedWithWarnings, none gives failed. Without a manifest
    // there is no state to expect, hence the empty optional.
    const struct {
        const char* name;
        bool pausing;
        bool warning;
        bool segment;
        bool removeManifest;
        std::optional<SessionState> state;
        RecordingIndicatorStatus outcome;
        const char* problem;
    } rows[] = {
        {"stopClean", false, false, false, false, SessionState::finalized, RecordingIndicatorStatus::stopped, ""},
        {"pauseRequestAlsoFinalises", true, false, false, false, SessionState::finalized,
         RecordingIndicatorStatus::stopped, ""},
        {"warningsWithSegments", false, true, true, false, SessionState::incomplete,
         RecordingIndicatorStatus::savedWithWarnings, ""},
        {"warningsWithoutSegments", false, true, false, false, SessionState::incomplete,
         RecordingIndicatorStatus::failed, ""},
        {"manifestRemoved", false, false, false, true, std::nullopt, RecordingIndicatorStatus::failed,
         "Couldn’t Save the Paused Recording"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        behave("started");
        auto store = readyStore();
        const fs::path folder = startAndPause(*store);
        if (row.removeManifest) {
            fs::remove(folder / "manifest.json");
        } else {
            // The manifest is changed on disk while the store holds the meeting as paused. The
            // outcome can follow these warnings and segments only if the stop reads the manifest
            // again.
            Meeting meeting = Archive::read(folder);
            if (row.warning) {
                meeting.warnings.push_back("Microphone: disconnected");
            }
            if (row.segment) {
                meeting.segments.push_back(Segment{"S1", "microphone", "a.mov", 0, 2, 1000, std::string(64, 'a')});
            }
            Archive::save(meeting, folder);
        }
        // The journal's length before the stop is the index of the first entry the stop adds: with
        // 9 entries before, written[9] must be the "stop_requested".
        const std::size_t journalBefore = journal(folder).size();
        store->stop(row.pausing);

        // Nothing is waited for: with no worker to end, the stop of a paused recording is complete
        // when the call returns.
        EXPECT_FALSE(store->isPaused());
        EXPECT_FALSE(store->activeDirectory());
        EXPECT_EQ(store->phase(), "Ready");
        EXPECT_FALSE(store->isRecording());
        EXPECT_FALSE(detection->machine().manualCaptureBusy());
        const auto written = journal(folder);
        ASSERT_GE(written.size(), journalBefore + 1);
        EXPECT_EQ(written[journalBefore]["kind"], "stop_requested");
        EXPECT_EQ(written[journalBefore]["fields"]["wasPaused"], "true");
        EXPECT_EQ(written[journalBefore]["fields"]["workerPresent"], "false");
        EXPECT_EQ(written[journalBefore]["fields"]["pause"], row.pausing ? "true" : "false");
        const auto finalised = entries(folder, "paused_archive_finalized");
        if (row.state) {
            EXPECT_EQ(Archive::read(folder).state, *row.state);
            ASSERT_EQ(finalised.size(), 1u);
            EXPECT_EQ(finalised[0]["fields"]["finalManifestState"], std::string(toString(*row.state)));
            EXPECT_EQ(finalised[0]["fields"]["warningCount"], row.warning ? "1" : "0");
            EXPECT_FALSE(store->problem());
        } else {
            // Without a manifest the finalising fails: no "paused_archive_finalized" is written
            // and the alert tells the user. The recorder still goes back to "Ready" and lets go of
            // the folder.
            EXPECT_TRUE(finalised.empty());
            ASSERT_TRUE(store->problem());
            EXPECT_EQ(store->problem()->title, row.problem);
        }
        ASSERT_TRUE(store->recordingIndicator().currentNotice());
        EXPECT_EQ(store->recordingIndicator().currentNotice()->status, row.outcome);
        EXPECT_TRUE(entries(folder, "worker_stop_timeout").empty());
        // The one launch is that of the original start; finalising did not bring up another
        // worker.
        EXPECT_EQ(entries(folder, "worker_launched").size(), 1u);
    }
}

TEST_F(RecorderRecording, ResumeRefusals) {
    behave("started");
    auto store = readyStore();
    // Not paused: nothing happens.
    store->resumeRecording();
    EXPECT_FALSE(store->problem());
    EXPECT_FALSE(store->process());

    const fs::path folder = startAndPause(*store);
    desktop.soundServer = false;
    store->resumeRecording();
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Can’t Resume Recording");
    EXPECT_THAT(store->problem()->message,
                EndsWith(". Restore access in the desktop’s settings, then choose Resume again. Your paused recording "
                         "is kept."));
    EXPECT_THAT(store->problem()->message, testing::Not(HasSubstr("System Settings")));
    EXPECT_TRUE(store->isPaused());
    EXPECT_EQ(Archive::read(folder).state, SessionState::paused);
    // The one launch request is from the start. The refused resume stopped before it asked for a
    // worker.
    EXPECT_EQ(entries(folder, "worker_launch_requested").size(), 1u);

    // A resume whose launch fails keeps the recording paused.
    desktop.soundServer = true;
    store->setIsQuitting(false);
    // Microphone access is back, so the resume passes its permission check and fails later, for
    // want of the request it builds on. This failure also withdraws the setup's verification of
    // the sources.
    fs::remove(folder / "capture-request.json");
    store->resumeRecording();
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Resume Recording");
    EXPECT_TRUE(store->onboarding().sourceVerificationFailed());
    EXPECT_EQ(store->onboarding().problem(), store->problem()->message);
    EXPECT_TRUE(store->isPaused());
    EXPECT_EQ(store->activeDirectory(), folder);
    EXPECT_EQ(store->phase(), "Paused");
    // After both failed resumes the recording can still be stopped and finalised. There is no
    // worker, so nothing is waited for.
    store->stop(false);
    EXPECT_EQ(Archive::read(folder).state, SessionState::finalized);
}

TEST_F(RecorderRecording, ARequestWhileOnlyAStartIsReservedReturnsToReady) {
    auto store = readyStore();
    // A reservation alone, without a worker or a folder: the stop has nothing to end but the
    // reservation itself.
    store->reserveStart();
    store->setPhase("Checking permissions");
    store->requestStop(false, "Explicit leave");
    EXPECT_FALSE(store->startReservation());
    EXPECT_EQ(store->phase(), "Ready");
    EXPECT_TRUE(store->requestedStop());
    EXPECT_EQ(store->requestedStopReason(), "detection_explicit_leave");
    // The reason is kept as one of a set of codes: "Explicit leave" becomes
    // "detection_explicit_leave", and a text without a code of its own becomes "other". A later
    // request replaces the earlier reason even when nothing is left to stop.
    store->requestStop(false, "something else");
    EXPECT_EQ(store->requestedStopReason(), "other");
}

} // namespace
} // namespace mirvak::test

namespace mirvak::test {
namespace {

// What the indicator announces through a recording's life, as `onChange`
// hears the shown notices. Columns: name, the fake worker's behaviour, the
// user's steps after the start, the statuses told in order.
TEST_F(RecorderRecording, TheIndicatorAnnouncesEachStateOfARecording) {
    // `exit` asks nothing of the store; it waits for a worker that ends by itself.
    enum class Step { pause,
                      resume,
                      stop,
                      exit };
    using Status = RecordingIndicatorStatus;
    const struct Row {
        const char* name;
        const char* behaviour;
        std::vector<Step> steps;
        // A stop while paused goes straight from paused to stopped, since no worker has to be
        // waited for. After a worker's error the recording goes on as degraded, and the stop the
        // user then asks for still ends as failed.
        std::vector<Status> told;
    } rows[] = {
        {"startAndStop", "started", {Step::stop}, {Status::recording, Status::stopping, Status::stopped}},
        {"pauseResumeStop",
         "started",
         {Step::pause, Step::resume, Step::stop},
         {Status::recording, Status::pausing, Status::paused, Status::recording, Status::stopping, Status::stopped}},
        {"stopWhilePaused",
         "started",
         {Step::pause, Step::stop},
         {Status::recording, Status::pausing, Status::paused, Status::stopped}},
        {"workerError",
         "started,error=The microphone went away",
         {Step::stop},
         {Status::recording, Status::degraded, Status::stopping, Status::failed}},
        {"exitWithoutARequest", "started,exit=3", {Step::exit}, {Status::recording, Status::failed}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        behave(row.behaviour);
        auto store = readyStore();
        std::vector<Status> told;
        int cleared = 0;
        store->recordingIndicator().onChange = [&](const std::optional<RecordingIndicatorNotice>& notice) {
            if (notice) {
                told.push_back(notice->status);
            } else {
                ++cleared;
            }
        };
        store->startRecording(false, std::nullopt, false);
        ASSERT_FALSE(store->problem()) << store->problem()->message;
        ASSERT_TRUE(serveUntil([&] { return !told.empty(); }));
        // The worker's error arrives after its start. Stopping before it has been handled could
        // lose the degraded status, so the test waits until both have been told.
        if (std::string(row.behaviour).find("error") != std::string::npos) {
            ASSERT_TRUE(serveUntil([&] { return told.size() == 2; }));
        }
        for (Step step : row.steps) {
            switch (step) {
            case Step::pause:
                store->stop(true);
                ASSERT_TRUE(waitForExit(*store));
                break;
            case Step::resume: {
                // The resumed worker adds one status to those already told. In "pauseResumeStop"
                // three came before, so the wait ends at the fourth, the second `recording`.
                const std::size_t before = told.size();
                store->resumeRecording();
                // The new worker's launch forgets the paused stretch.
                EXPECT_FALSE(store->recordingIndicator().currentNotice());
                ASSERT_TRUE(serveUntil([&] { return told.size() == before + 1; }));
                break;
            }
            case Step::stop:
                store->stop(false);
                // Stopping a paused recording leaves no process, so there is no exit to wait for.
                if (store->process()) {
                    ASSERT_TRUE(waitForExit(*store));
                }
                break;
            case Step::exit:
                ASSERT_TRUE(waitForExit(*store));
                break;
            }
        }
        EXPECT_EQ(told, row.told);
        // The last status stays announced after the recording.
        ASSERT_TRUE(store->recordingIndicator().currentNotice());
        EXPECT_EQ(store->recordingIndicator().currentNotice()->status, row.told.back());
        // The callback refers to `told` and `cleared`, which are destroyed before the store
        // because they were declared after it. Taking it away keeps a late notice from writing to
        // them.
        store->recordingIndicator().onChange = nullptr;
    }
}

TEST_F(RecorderRecording, AMeaningResultOpensNothingWhileRecordingOrPaused) {
    behave("started");
    // Made before the store and dated an hour back, so the library holds a finished meeting that
    // the result can point to.
    const fs::path finished = addMeeting("Finished", SessionState::finalized, -3600);
    auto store = readyStore();
    SemanticSearchResult result;
    result.meetingID = Archive::read(finished).id();
    result.sourceID = "microphone";
    result.start = 30;
    store->startRecording(false, std::nullopt, false);
    ASSERT_TRUE(store->isRecording());
    // Taken after the start, which selects the new recording. Opening the result would move the
    // selection to the finished meeting and ask for playback at 30 seconds.
    const auto selection = store->selection();
    store->openSemanticResult(result);
    EXPECT_EQ(store->selection(), selection);
    EXPECT_FALSE(store->playbackRequest());
    store->stop(true);
    ASSERT_TRUE(waitForExit(*store));
    ASSERT_TRUE(store->isPaused());
    // While paused there is no worker process, yet the meeting is still active, so the result must
    // be ignored here as well.
    store->openSemanticResult(result);
    EXPECT_EQ(store->selection(), selection);
    EXPECT_FALSE(store->playbackRequest());
}

} // namespace
} // namespace mirvak::test
