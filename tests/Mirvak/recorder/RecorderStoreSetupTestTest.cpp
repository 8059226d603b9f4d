// The setup's ten-second test recording, with a fake worker in a real child
// process and the recorder's timer held for the test to fire: it records the
// chosen window and stops itself with "setup_test_complete"; stopped early
// by hand, its timer leaves a later recording alone; without the setup on
// screen, access or the window it does nothing.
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
