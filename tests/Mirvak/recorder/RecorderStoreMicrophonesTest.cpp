// The microphone in use, whether it may change, and the switch: idle (stored
// only), paused (checked, stored), and with a fake worker in a real child
// process that logs every command line it reads.
#include "tests/Mirvak/recorder/WorkerFixture.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/archive/library/capture/MicrophoneCommand.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <functional>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Checks which microphone the recorder reports, when it may change and what a switch does in three
// situations: idle, paused and with a live worker. A switch passes from the store through the
// checks on the fake desktop and, if a worker runs, as a command line to its standard input; the
// choice then lands in the setup and the stored defaults. Paused tests set the recording state by
// hand, while worker tests choose a behaviour, launch, and wait for the starting phase to end
// before they switch. The options built here keep video and application audio on, so that a
// recording without a microphone still has sources.
RecordingOptions withMicrophone(bool microphone) {
    RecordingOptions options;
    options.video = true;
    options.applicationAudio = true;
    options.microphone = microphone;
    return options;
}

class MicrophoneSwitch : public WorkerFixture {
protected:
    // A recording the user paused: no worker, `activeDirectory` set.
    void pause(RecorderStore& store) {
        // The three settings together make the paused state: options that include a microphone, a
        // folder to record into, and the flag. Without the microphone option a change would be
        // refused.
        store.setActiveRecordingOptions(withMicrophone(true));
        store.setActiveDirectory(addRecordingMeeting());
        store.setIsPaused(true);
    }
    bool workerLogHas(const fs::path& folder, const std::string& text) {
        // The log is written by another process, so it is read again while events are served until
        // the text turns up. Callers include the closing newline, which makes them wait for a
        // complete line.
        return serveUntil([&] { return readFile(folder / "worker.log").find(text) != std::string::npos; });
    }
};

TEST_F(MicrophoneSwitch, TheMicrophoneInUseFollowsTheSetupWhileIdleAndTheRecordingOtherwise) {
    auto store = makeWorkerStore();
    store->onboarding().selectMicrophone(MicrophoneSelection::device("mic-b"));
    EXPECT_EQ(store->currentMicrophoneID(), MicrophoneSelection::device("mic-b"));

    // From here a recording is active, and the answer comes from its chosen inputs and options: an
    // empty set means off.
    pause(*store);
    store->setSelectedMics({"mic-b"});
    EXPECT_EQ(store->currentMicrophoneID(), MicrophoneSelection::device("mic-b"));
    store->setSelectedMics({});
    EXPECT_EQ(store->currentMicrophoneID(), MicrophoneSelection::off());
    store->setSelectedMics({"mic-a"});
    // Options without a microphone win over a chosen input: `mic-a` is still selected, yet the
    // answer is off.
    store->setActiveRecordingOptions(withMicrophone(false));
    EXPECT_EQ(store->currentMicrophoneID(), MicrophoneSelection::off());
    store->setActiveRecordingOptions(withMicrophone(true));
    store->onboarding().selectMicrophone(MicrophoneSelection::systemDefault());
    // A choice of the system default is reported as such, not as the id `mic-a` that was set
    // above.
    EXPECT_EQ(store->currentMicrophoneID(), MicrophoneSelection::systemDefault());
}

TEST_F(MicrophoneSwitch, TheMicrophoneCannotChangeWhileStartingStoppingQuittingOrRecordingWithoutOne) {
    // Columns: the row's name, what it does to a paused recording, and
    // whether the microphone may change afterwards.
    struct Row {
        const char* name;
        std::function<void(RecorderStore&)> arrange;
        bool allowed;
    };
    // The first row shows that a plain pause allows a change, so each refusal below comes from the
    // one thing its row adds. A stop request alone doesn't block a paused recording.
    const std::vector<Row> rows = {
        {"paused", [](RecorderStore&) {}, true},
        {"paused after a stop request", [](RecorderStore& store) { store.setRequestedStop(true); }, true},
        {"start reserved", [](RecorderStore& store) { store.reserveStart(); }, false},
        {"starting capture", [](RecorderStore& store) { store.setPhase("Starting capture"); }, false},
        {"quitting", [](RecorderStore& store) { store.setIsQuitting(true); }, false},
        {"no microphone recorded",
         [](RecorderStore& store) { store.setActiveRecordingOptions(withMicrophone(false)); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto store = makeWorkerStore();
        pause(*store);
        row.arrange(*store);
        EXPECT_EQ(store->canChangeMicrophone(), row.allowed);
    }
}

TEST_F(MicrophoneSwitch, AnIdleSwitchIsRecordedInTheSetupWithoutChecks) {
    auto store = makeWorkerStore();
    store->selectMicrophone(MicrophoneSelection::device("mic-b"));
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_EQ(store->selectedMics(), std::set<std::string>{"mic-b"});
    EXPECT_EQ(store->primaryMic(), "mic-b");
    // The choice also reaches the stored defaults, not just the store's memory.
    EXPECT_EQ(defaults->stringArray("capture.approvedMics"), std::vector<std::string>{"mic-b"});
    EXPECT_EQ(store->microphones(), store->onboarding().microphones());
    EXPECT_EQ(store->microphoneNames().at("mic-b"), "Headset");

    // Not connected: no message while idle; the setup keeps the choice,
    // and the setup's own inputs (re-derived when it changes) hold none.
    store->selectMicrophone(MicrophoneSelection::device("gone-mic"));
    // The same kind of choice is refused with a message during a recording; while idle it is kept
    // by id, in the mode for a chosen device, even though nothing connected matches it.
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_EQ(store->onboarding().configuration().microphoneID, "gone-mic");
    EXPECT_EQ(store->onboarding().configuration().microphoneMode, MicrophoneMode::selectedDevice);
}

TEST_F(MicrophoneSwitch, DuringARecordingTheChoiceMustBeAllowedAndConnected) {
    // Columns: the row's name, the desktop's change, the choice, and the
    // problem's title and message.
    struct Row {
        const char* name;
        std::function<void(DesktopAccess&)> arrange;
        MicrophoneSelection selection;
        std::string title;
        std::string message;
        bool recovery;
    };
    const std::string unavailable = "The selected microphone isn’t connected. Choose a connected input.";
    const std::vector<Row> rows = {
        {"sound server gone", [](DesktopAccess& desk) { desk.soundServer = false; },
         MicrophoneSelection::device("mic-b"), "Microphone Access Needed",
         "Allow Mirvak to use the microphone in the desktop’s settings, then choose an input.", true},
        {"unknown device", [](DesktopAccess&) {}, MicrophoneSelection::device("elsewhere"), "Microphone Unavailable",
         unavailable, false},
        {"no default input", [](DesktopAccess& desk) { desk.defaultMicrophoneID.reset(); },
         MicrophoneSelection::systemDefault(), "Microphone Unavailable", unavailable, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The desktop is shared by the rows, and the first and last take something away from it,
        // so the sound server and the default input are put back each time.
        desktop.soundServer = true;
        desktop.defaultMicrophoneID = "mic-a";
        auto store = makeWorkerStore();
        pause(*store);
        // A known earlier choice lets the checks below tell a refused switch, which leaves
        // `mic-a`, from one that cleared the selection.
        store->setSelectedMics({"mic-a"});
        const OnboardingConfiguration before = store->onboarding().configuration();
        // The desktop changes once the recording is already paused, so the switch has to look at
        // its present state. The setup was copied before this, to prove that a refusal leaves it
        // alone.
        row.arrange(desktop);
        store->selectMicrophone(row.selection);
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(store->problem()->title, row.title);
        EXPECT_EQ(store->problem()->message, row.message);
        // The missing access offers a recovery; an input that isn't connected does not, since
        // another choice settles it.
        EXPECT_EQ(store->problem()->recovery.has_value(), row.recovery);
        EXPECT_EQ(store->selectedMics(), std::set<std::string>{"mic-a"});
        EXPECT_EQ(store->onboarding().configuration(), before);
    }
}

TEST_F(MicrophoneSwitch, APausedRecordingTakesTheSwitchWithoutACommandAndOffSkipsTheChecks) {
    auto store = makeWorkerStore();
    pause(*store);
    store->selectMicrophone(MicrophoneSelection::device("mic-b"));
    // No problem also means that no command was tried: with no worker to write to, sending one
    // fails with EBADF, as the last test shows.
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_EQ(store->selectedMics(), std::set<std::string>{"mic-b"});

    // With the sound server gone, choosing a device would be refused. Off must still go through,
    // since it needs neither access nor a connected input.
    desktop.soundServer = false;
    store->selectMicrophone(MicrophoneSelection::off());
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_TRUE(store->selectedMics().empty());
    EXPECT_EQ(store->primaryMic(), "");
    // Off is recorded as a requirement as well: the setup no longer asks for a microphone.
    EXPECT_FALSE(store->onboarding().configuration().requirements.includeMicrophone);
}

TEST_F(MicrophoneSwitch, ARunningWorkerIsToldTheNewMicrophoneAndOffAsALineWithoutDevice) {
    behave("started");
    auto store = makeWorkerStore();
    store->setActiveRecordingOptions(withMicrophone(true));
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    // A switch is refused during the starting phase, so the worker must get past it first.
    ASSERT_TRUE(serveUntil([&] { return store->phase() != "Starting capture"; }));

    store->selectMicrophone(MicrophoneSelection::device("mic-b"));
    EXPECT_EQ(store->problem(), std::nullopt);
    // The line is matched as exact text, so the key order counts too: `kind` first, then
    // `deviceID`.
    EXPECT_TRUE(workerLogHas(folder, "command {\"kind\":\"microphone\",\"deviceID\":\"mic-b\"}\n"));
    EXPECT_EQ(store->selectedMics(), std::set<std::string>{"mic-b"});
    EXPECT_EQ(defaults->string("capture.primaryMic"), "mic-b");

    store->selectMicrophone(MicrophoneSelection::off());
    // Off leaves the `deviceID` key out altogether. The earlier line can't match by accident,
    // because there a comma, not the closing brace, follows the kind.
    EXPECT_TRUE(workerLogHas(folder, "command {\"kind\":\"microphone\"}\n"));
    EXPECT_TRUE(store->selectedMics().empty());
    store->requestStop(false, "user");
    // Unlike the stop request on a paused recording, one made to a live worker blocks the change.
    EXPECT_FALSE(store->canChangeMicrophone()); // stopping
    ASSERT_TRUE(waitForExit(*store));
}

TEST_F(MicrophoneSwitch, ACommandThatCannotBeWrittenKeepsTheStoredChoice) {
    behave("started");
    auto store = makeWorkerStore();
    store->setActiveRecordingOptions(withMicrophone(true));
    store->setSelectedMics({"mic-a"});
    store->setPrimaryMic("mic-a");
    const fs::path folder = addRecordingMeeting();
    launch(*store, folder);
    ASSERT_TRUE(serveUntil([&] { return store->phase() != "Starting capture"; }));
    const OnboardingConfiguration before = store->onboarding().configuration();

    // Closing the worker's input after it has started makes the next command fail on writing,
    // while the store still has a worker to write to.
    store->process()->closeStandardInput();
    store->selectMicrophone(MicrophoneSelection::device("mic-b"));
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Change Microphone");
    EXPECT_THAT(store->problem()->message, HasSubstr("write to standard input"));
    // The choice is stored after the command has been written, so a failed write leaves the
    // selection, the primary microphone and the setup as they were.
    EXPECT_EQ(store->selectedMics(), std::set<std::string>{"mic-a"});
    EXPECT_EQ(store->primaryMic(), "mic-a");
    EXPECT_EQ(store->onboarding().configuration(), before);
    ASSERT_TRUE(waitForExit(*store));
}

TEST_F(MicrophoneSwitch, WithoutAWorkerTheCommandFailsAsABadDescriptor) {
    auto store = makeWorkerStore();
    try {
        store->sendMicrophoneCommand(MicrophoneCommand{"microphone", "mic-a"});
        FAIL() << "no error";
    } catch (const PosixError& error) {
        // Caught by hand because the error code matters as well as the type. An exception of
        // another type would leave the test body and be reported by googletest as a failure.
        EXPECT_EQ(error.code(), EBADF);
    }
}

} // namespace
} // namespace mirvak::test
