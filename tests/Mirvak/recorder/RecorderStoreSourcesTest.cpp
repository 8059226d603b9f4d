// The check of the chosen window before a manual start and the refresh of
// the setup's windows and microphones, with the setup's window list handed
// over at once or held back to stand for a desktop that is slow to answer.
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/support/app/SavedSetup.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak::test {
namespace {

// Drives RecorderStore through its two ways of listing windows: verifySelectedWindow, which
// reports through a completion, and refreshSources, which fills the store's lists. WindowSources
// supplies two offered windows and a store whose setup is complete, and verify turns the
// completion into an Outcome the tests can read. With nothing held, a check or a refresh ends
// before the call returns; with holdWindowLists set it waits until releaseWindowLists. The tests
// use that gap to act in the middle: a second check, a reserved start, a cancellation. The setup's
// isChecking flag is shared by the checks, and a refused one must leave it alone.
RecordingOptions optionsOf(bool video, bool microphone, bool applicationAudio, bool transcription) {
    RecordingOptions options;
    options.video = video;
    options.microphone = microphone;
    options.applicationAudio = applicationAudio;
    options.transcription = transcription;
    return options;
}

const RecordingOptions everything = optionsOf(true, true, true, false);
const RecordingOptions microphoneOnly = optionsOf(false, true, false, false);

// How a verification ended: not yet, fine, a message, or cancelled.
struct Outcome {
    // Needed beside the message, because a check that still waits and one that succeeded both
    // leave the message empty.
    bool ended = false;
    std::optional<std::string> message;
    bool cancelled = false;

    // A null pointer means success. A refusal and a cancellation are kept apart by type, and an
    // exception of another type leaves the callback again instead of being recorded as an outcome.
    RecorderStore::Completion completion() {
        return [this](std::exception_ptr error) {
            ended = true;
            if (!error) {
                return;
            }
            // An exception_ptr does not reveal its type, so it is thrown again here and sorted by
            // the handlers.
            try {
                std::rethrow_exception(error);
            } catch (const DetectionInputError& refusal) {
                message = refusal.description();
            } catch (const CancellationError&) {
                cancelled = true;
            }
        };
    }
};

class WindowSources : public RecorderFixture {
protected:
    WindowSources() {
        // The IDs matter to the tests: 11 and 22 can be chosen, while 99 and 5 are used below as
        // windows that are not on offer.
        offeredWindows = {{11, "Team sync", "Chromium"}, {22, "Notes", "Editor"}};
    }

    // Completes the setup with both microphone and screen capture required. A store straight from
    // makeStore is not ready, and its refreshSources presents the setup instead of listing.
    std::unique_ptr<RecorderStore> makeReadyStore() {
        auto store = makeStore();
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.completed = true;
        setup.requirements.includeMicrophone = true;
        setup.requirements.includeScreenCapture = true;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
        // The launch's own listing is not one of the test's.
        windowListings = 0;
        return store;
    }

    // The default token belongs to no stop source, so such a check cannot be cancelled.
    Outcome verify(RecorderStore& store, std::optional<std::uint32_t> window, const std::string& title,
                   const RecordingOptions& options, std::stop_token stop = {}) {
        Outcome outcome;
        store.verifySelectedWindow(window, title, options, outcome.completion(), stop);
        return outcome;
    }
};

// Columns: the row's name, what it does to the store before the check, the
// options, the window chosen, and the message the check answers with.
struct Refusal {
    const char* name;
    // Runs after the store has received its earlier window and title, just before the check.
    std::function<void(RecorderStore&, DesktopAccess&)> arrange;
    RecordingOptions options;
    std::optional<std::uint32_t> window;
    std::string message;
};

// Adds nothing to WindowSources; the separate name gives the table its own test suite.
class VerificationRefusals : public WindowSources {};

// Some rows also pin the order of the checks. The paused store with video and transcription but no
// audio input breaks two rules, and the answer must be the one about transcription, so the options
// are judged before the active recording.
TEST_F(VerificationRefusals, EachRefusalSaysWhyAndStoresNothing) {
    const std::vector<Refusal> rows = {
        {"no input", [](RecorderStore&, DesktopAccess&) {}, optionsOf(false, false, false, false), 11,
         "Select at least one recording input."},
        {"transcription alone", [](RecorderStore&, DesktopAccess&) {}, optionsOf(false, false, false, true), 11,
         "Select at least one recording input."},
        {"transcription before the recording check",
         [](RecorderStore& store, DesktopAccess&) { store.setIsPaused(true); }, optionsOf(true, false, false, true), 11, "Transcription requires microphone or meeting audio."},
        {"paused recording", [](RecorderStore& store, DesktopAccess&) { store.setIsPaused(true); }, everything, 11,
         "A recording is already active."},
        {"start reserved", [](RecorderStore& store, DesktopAccess&) { store.reserveStart(); }, everything, 11,
         "A recording is already active."},
        {"another check running",
         [](RecorderStore& store, DesktopAccess&) { store.onboarding().setIsChecking(true); }, everything, 11,
         "Window verification is already in progress. Try again in a moment."},
        {"screen access gone",
         [](RecorderStore&, DesktopAccess& desk) { desk.screenCapture = false; }, everything, 11,
         "Screen recording and system audio must be verified."},
        {"no window chosen", [](RecorderStore&, DesktopAccess&) {}, everything, std::nullopt,
         "That window is no longer available. Refresh windows and choose another."},
        {"window closed", [](RecorderStore&, DesktopAccess&) {}, everything, 99,
         "That window is no longer available. Refresh windows and choose another."},
        {"audio of a closed window", [](RecorderStore&, DesktopAccess&) {}, optionsOf(false, false, true, false), 99,
         "That window is no longer available. Refresh windows and choose another."},
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        // The desktop is shared by all rows, and the row without screen access switches this off,
        // so it is restored for each row.
        desktop.screenCapture = true;
        auto store = makeReadyStore();
        // Window 5 and this title differ from what each check asks for, so anything a refused
        // check stored would show up below.
        store->setWindowID(5);
        store->setTitle("Before");
        row.arrange(*store, desktop);
        // Read after the arrangement, because one row sets the flag itself. A refusal must leave
        // that other check's flag on, and must not leave its own on in the remaining rows.
        const bool wasChecking = store->onboarding().isChecking();
        Outcome outcome = verify(*store, row.window, "After", row.options);
        // Nothing is held here, so a refusal has to arrive before the call returns.
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.message, row.message);
        EXPECT_TRUE(store->windows().empty());
        EXPECT_EQ(store->windowID(), 5u);
        EXPECT_EQ(store->title(), "Before");
        EXPECT_EQ(store->onboarding().isChecking(), wasChecking);
    }
}

TEST_F(WindowSources, AListedWindowIsStoredWithTheListAndATrimmedTitle) {
    auto store = makeReadyStore();
    // The two leading spaces and the trailing space and newline go, while the space between the
    // words stays.
    Outcome outcome = verify(*store, 22, "  Weekly review \n", everything);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_EQ(store->windows(), offeredWindows);
    EXPECT_EQ(store->windowID(), 22u);
    EXPECT_EQ(store->title(), "Weekly review");
    EXPECT_FALSE(store->onboarding().isChecking());

    // A title of nothing but white space is no refusal: it is trimmed to the empty title.
    outcome = verify(*store, 11, " \t \n", everything);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_EQ(store->title(), "");
    // One listing for each of the two checks, as makeReadyStore set the count back to zero.
    EXPECT_EQ(windowListings, 2);
}

// The same missing window is refused when video or meeting audio is recorded. Without them the
// check succeeds, stores the title and never asks for the list.
TEST_F(WindowSources, MicrophoneOnlyNeedsNoWindowAndListsNone) {
    auto store = makeReadyStore();
    Outcome outcome = verify(*store, std::nullopt, "Call", microphoneOnly);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_EQ(windowListings, 0);
    EXPECT_EQ(store->windowID(), std::nullopt);
    EXPECT_EQ(store->title(), "Call");
}

TEST_F(WindowSources, ASecondCheckIsRefusedWhileTheFirstWaitsAndTheFirstEndsNormally) {
    auto store = makeReadyStore();
    // Set only once the store is ready, so that it holds the list of the check and not the
    // launch's own.
    holdWindowLists = true;
    Outcome first = verify(*store, 11, "First", everything);
    EXPECT_FALSE(first.ended);
    EXPECT_TRUE(store->onboarding().isChecking());

    // Refused at once although lists are held: it never gets as far as asking for one.
    Outcome second = verify(*store, 22, "Second", everything);
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.message, "Window verification is already in progress. Try again in a moment.");

    releaseWindowLists();
    ASSERT_TRUE(first.ended);
    EXPECT_EQ(first.message, std::nullopt);
    // The window of the first check, not the 22 that the refused one asked for.
    EXPECT_EQ(store->windowID(), 11u);
    EXPECT_FALSE(store->onboarding().isChecking());
}

// The recording state is looked at again once the list has arrived. The message differs from the
// one for a start reserved before the check, which tells the two moments apart.
TEST_F(WindowSources, AStartDuringTheWaitFailsTheCheck) {
    auto store = makeReadyStore();
    holdWindowLists = true;
    Outcome outcome = verify(*store, 11, "Call", everything);
    store->reserveStart();
    releaseWindowLists();
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.message, "A recording started while checking the selected window.");
    EXPECT_TRUE(store->windows().empty());
}

TEST_F(WindowSources, ACancelledCheckWaitsForTheListThenEndsCancelledStoringNothing) {
    auto store = makeReadyStore();
    holdWindowLists = true;
    std::stop_source stop;
    Outcome outcome = verify(*store, 11, "Call", everything, stop.get_token());
    // The request alone ends nothing, as the expectation before the release shows; the
    // cancellation is reported when the held list comes back.
    stop.request_stop();
    EXPECT_FALSE(outcome.ended);
    releaseWindowLists();
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(store->onboarding().isChecking());
    // This store never had a window, so no value means the cancelled check did not store 11.
    EXPECT_EQ(store->windowID(), std::nullopt);
}

TEST_F(WindowSources, ACheckWaitsForARefreshAlreadyRunningThenRunsItsOwn) {
    auto store = makeReadyStore();
    // Two separate holds: this one stops the setup's refresh at its permissions, the next one
    // stops the check later, at its window list, so that both waits can be observed.
    permissions->holdRefreshes = true;
    holdWindowLists = true;
    store->onboarding().refresh();
    ASSERT_TRUE(store->onboarding().refreshRunning());
    Outcome outcome = verify(*store, 11, "Call", everything);
    EXPECT_EQ(permissions->heldRefreshes(), 1u) << "the check waits instead of measuring beside it";
    // Lifted before the release, or the check's own refresh would be held at the permissions too
    // and never reach its window list.
    permissions->holdRefreshes = false;
    permissions->releaseRefreshes();
    // The running refresh ended; the check's own one lists the windows.
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(windowListings, 1);
    releaseWindowLists();
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.message, std::nullopt);
}

// --- Refreshing the sources -----------------------------------------------------------

TEST_F(WindowSources, ARefreshCopiesTheListsAndForgetsAWindowThatWentAway) {
    auto store = makeReadyStore();
    store->setWindowID(22);
    bool done = false;
    // The callback has run by the time the call returns, because no list is held.
    store->refreshSources([&] { done = true; });
    ASSERT_TRUE(done);
    EXPECT_EQ(store->windows(), offeredWindows);
    EXPECT_EQ(store->windowID(), 22u);
    EXPECT_EQ(store->microphones(), store->onboarding().microphones());

    // Takes away window 22, the selected one. The next refresh must then clear the selection
    // instead of keeping an ID that is no longer listed.
    offeredWindows.pop_back();
    store->refreshSources();
    EXPECT_EQ(store->windows(), offeredWindows);
    EXPECT_EQ(store->windowID(), std::nullopt);
    EXPECT_FALSE(store->loadingSources());
}

TEST_F(WindowSources, ARefreshKeepsTheNamesOfMicrophonesThatWentAwayAndSavesThem) {
    auto store = makeReadyStore();
    store->refreshSources();
    // The microphone mic-b is gone and mic-a has a new name. The stored names take the new one for
    // mic-a and still keep the old entry for mic-b.
    desktop.microphones = {{"mic-a", "Desk microphone (renamed)"}};
    store->refreshSources();
    const std::map<std::string, std::string> expected = {{"mic-a", "Desk microphone (renamed)"},
                                                         {"mic-b", "Headset"}};
    EXPECT_EQ(store->microphoneNames(), expected);
    // Compared as parsed JSON, so the spacing of the saved text does not matter.
    EXPECT_EQ(json::parse(*defaults->data("capture.micNames")), nlohmann::json(expected));
}

TEST_F(WindowSources, ARefreshWithSetupNotReadyPresentsTheSetupAndLeavesTheLists) {
    auto store = makeStore(); // setup not completed
    store->refreshSources();
    EXPECT_TRUE(store->onboarding().isPresented());
    EXPECT_TRUE(store->windows().empty());
    EXPECT_EQ(windowListings, 0);
}

TEST_F(WindowSources, ARefreshWhileRecordingOrLoadingDoesNothing) {
    auto store = makeReadyStore();
    store->setIsPaused(true);
    store->refreshSources();
    EXPECT_TRUE(store->windows().empty());
    // Lifts the first obstacle, so that the second half depends on the running load alone.
    store->setIsPaused(false);

    holdWindowLists = true;
    store->refreshSources();
    EXPECT_TRUE(store->loadingSources());
    // Asked while the first refresh waits for its list: the count stays at 1, so this call neither
    // lists again nor queues another listing.
    store->refreshSources();
    EXPECT_EQ(windowListings, 1);
    releaseWindowLists();
    EXPECT_FALSE(store->loadingSources());
    EXPECT_EQ(store->windows(), offeredWindows);
}

} // namespace
} // namespace mirvak::test
