// The setup's ten-second test recording, with a fake worker in a real child
// process and the recorder's timer held for the test to fire: it records the
// chosen window and stops itself with "setup_test_complete"; stopped early
// by hand, its timer leaves a later recording alone; refused by its worker,
// it says why; without the setup on screen, access or the window it does
// nothing.
#include "tests/Mirvak/recorder/WorkerFixture.h"
#include "tests/support/app/SavedSetup.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"

#include <functional>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class SetupTest : public WorkerFixture {
protected:
    SetupTest() { offeredWindows = {{11, "Team sync", "Chromium"}, {22, "Notes", "Editor"}}; }

    std::unique_ptr<RecorderStore> makePresentedStore() {
        auto store = makeWorkerStore();
        store->onboarding().present();
        return store;
    }
    bool runTest(RecorderStore& store, std::uint32_t window) {
        bool done = false;
        store.startSetupTest(window, [&] { done = true; });
        return serveUntil([&] { return done; });
    }
};

TEST_F(SetupTest, TheTestRecordsTheWindowAndStopsItselfAfterTenSeconds) {
    behave("started");
    auto store = makePresentedStore();
    ASSERT_TRUE(runTest(*store, 22));
    ASSERT_NE(store->process(), nullptr);
    ASSERT_TRUE(store->activeDirectory());
    const fs::path meeting = *store->activeDirectory();
    EXPECT_TRUE(store->isSetupTest());
    EXPECT_EQ(store->lastSetupTestID(), Archive::read(meeting).id());
    EXPECT_EQ(Archive::read(meeting).title(), "Setup test");
    EXPECT_EQ(store->title(), "");
    EXPECT_EQ(store->windowID(), 22u);
    EXPECT_EQ(store->windows(), offeredWindows);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timerDelays.front(), std::chrono::seconds(10));

    timers.front()();
    ASSERT_TRUE(waitForExit(*store));
    EXPECT_EQ(entries(meeting, "stop_requested").back()["fields"]["reason"], "setup_test_complete");
    EXPECT_FALSE(store->isSetupTest());
}

// A test the worker refuses before recording leaves no test to play, says
// why for setup's test panel (and raises no alert besides) and gives the title field back what the user
// had typed, not the test's own title. Too little free space leaves the
// verified sources verified, so New Recording asks for no permission; a
// refusal that may mean lost access withdraws them. The next attempt
// forgets the refusal. Columns: name; the worker's error; whether the
// sources stay verified.
TEST_F(SetupTest, ATestTheWorkerRefusesSaysWhyAndKeepsTheTypedTitle) {
    const struct Row {
        const char* name;
        const char* error;
        bool staysVerified;
    } rows[] = {
        {"freeSpace", "At least 1 GB free is required to start.", true},
        {"windowGone", "Selected window no longer exists. Refresh the window list.", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        behave(std::string("error=") + row.error + ",exit=0");
        auto store = makePresentedStore();
        // Setup opened again after it was finished, so that New Recording's
        // hint is about access alone.
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.completed = true;
        EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
        store->onboarding().present();
        store->setTitle("Budget review");
        ASSERT_TRUE(runTest(*store, 22));
        ASSERT_NE(store->process(), nullptr);
        ASSERT_TRUE(store->activeDirectory());
        const fs::path meeting = *store->activeDirectory();
        EXPECT_EQ(Archive::read(meeting).title(), "Setup test");
        ASSERT_TRUE(waitForExit(*store));

        // Setup's panel says it; no alert is left for the main window.
        EXPECT_FALSE(store->problem()) << store->problem()->title;
        EXPECT_EQ(store->setupTestRefusal(), std::optional<std::string>(row.error));
        EXPECT_FALSE(fs::exists(meeting));
        EXPECT_EQ(store->lastSetupTestID(), std::nullopt);
        EXPECT_FALSE(store->isSetupTest());
        EXPECT_EQ(store->title(), "Budget review");
        EXPECT_EQ(store->onboarding().access().sourcesVerified(), row.staysVerified);
        EXPECT_EQ(store->recordingSetupProblem(store->recordingOptions()),
                  row.staysVerified ? std::nullopt
                                    : std::optional<std::string>(
                                          "Verify screen recording and system audio in Recording permissions."));

        behave("started");
        ASSERT_TRUE(runTest(*store, 22));
        EXPECT_EQ(store->setupTestRefusal(), std::nullopt);
        if (store->process()) {
            store->stop(false);
            ASSERT_TRUE(waitForExit(*store));
        }
        store.reset();
        removeLibrary();
    }
}

TEST_F(SetupTest, ATestStoppedByHandLeavesItsTimerWithoutEffect) {
    behave("started");
    auto store = makePresentedStore();
    ASSERT_TRUE(runTest(*store, 11));
    store->stop(false);
    ASSERT_TRUE(waitForExit(*store));

    // Another recording starts before the test's timer fires.
    store->onboarding().dismiss();
    OnboardingConfiguration setup = store->onboarding().configuration();
    setup.completed = true;
    EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
    store->setWindowID(11);
    store->startRecording(false, std::nullopt, false);
    ASSERT_NE(store->process(), nullptr) << (store->problem() ? store->problem()->message : "");
    const fs::path later = *store->activeDirectory();
    timers.front()();
    EXPECT_TRUE(entries(later, "stop_requested").empty());
    EXPECT_NE(store->process(), nullptr);
    store->stop(false);
    ASSERT_TRUE(waitForExit(*store));
}

TEST_F(SetupTest, TheTestDoesNothingWithoutTheSetupOnScreenAccessOrTheWindow) {
    // Columns: the row's name, what it changes, and the window asked for.
    struct Row {
        const char* name;
        std::function<void(RecorderStore&)> arrange;
        std::uint32_t window;
    };
    const std::vector<Row> rows = {
        {"setup hidden", [](RecorderStore& store) { store.onboarding().dismiss(); }, 11},
        {"window gone", [](RecorderStore&) {}, 99},
        {"no screen access", [this](RecorderStore&) { desktop.screenCapture = false; }, 11},
        {"recording", [](RecorderStore& store) { store.setIsPaused(true); }, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.screenCapture = true;
        auto store = makePresentedStore();
        row.arrange(*store);
        ASSERT_TRUE(runTest(*store, row.window));
        EXPECT_EQ(store->process(), nullptr);
        EXPECT_FALSE(store->isSetupTest());
        EXPECT_TRUE(timers.empty());
    }
}

TEST_F(SetupTest, AMissingMicrophonePermissionDoesNotBlockATestWithoutMicrophone) {
    behave("started");
    auto store = makePresentedStore();
    OnboardingConfiguration setup = store->onboarding().configuration();
    setup.requirements.includeMicrophone = false;
    EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
    desktop.soundServer = false;
    ASSERT_TRUE(runTest(*store, 11));
    ASSERT_NE(store->process(), nullptr);
    store->stop(false);
    ASSERT_TRUE(waitForExit(*store));
}

} // namespace
} // namespace mirvak::test
