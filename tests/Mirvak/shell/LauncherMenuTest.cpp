/*
 * Runs the launcher's menu commands against real stores whose state is set by hand, without
 * capturing anything. The commands act on the store they are given, and newRecording also takes
 * the open windows and a callback for opening one, so the tests can count how often a window had
 * to be opened. The listing and activate are checked against each other: an entry that is disabled
 * or not listed must also be refused when activated by name. Resuming is checked with a detection
 * that counts the calls it gets.
 */
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/shell/LauncherMenu.h"
#include "Mirvak/ui/MenuEntry.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

class LauncherMenuTest : public test::ShellFixture {};

// Detection that counts the user's resumes.
class CountingDetection : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    // Counts and then passes the call on, so detection still behaves as it normally does.
    void userResumed() override {
        ++resumes;
        DetectionCoordinator::userResumed();
    }
    int resumes = 0;
};

TEST_F(LauncherMenuTest, ResumingADetectedRecordingGoesThroughDetectionOnly) {
    // Filled in by the factory below, which captures it by reference, so it has to outlive the
    // factory's use.
    std::shared_ptr<CountingDetection> detection;
    RecorderEnvironment settings = environment();
    settings.makeDetection = [&detection](DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                          std::weak_ptr<DetectionRecording> recorder) {
        detection = std::make_shared<CountingDetection>(std::move(preferences), std::move(journal), std::move(recorder),
                                                        test::withInertObservers());
        return detection;
    };
    std::filesystem::create_directories(libraryRoot());
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), settings);
    // Checks that the store called the factory while it was being constructed; the counts below
    // depend on it.
    ASSERT_NE(detection, nullptr);
    // A current detection marks the recording as a detected one, which sends the resume to
    // detection.
    store->setCurrentDetectionID("detection-1");
    LauncherMenu::resumeRecording(*store);
    EXPECT_EQ(detection->resumes, 1);
    EXPECT_FALSE(store->problem());

    // A recording started by hand that is no longer paused: nothing at all.
    store->setCurrentDetectionID(std::nullopt);
    const auto phase = store->phase();
    LauncherMenu::resumeRecording(*store);
    EXPECT_EQ(detection->resumes, 1);
    EXPECT_EQ(store->phase(), phase);
    EXPECT_FALSE(store->process());
}

TEST_F(LauncherMenuTest, MarkingAMomentWithoutARecordingDoesNothing) {
    auto store = makeStore();
    LauncherMenu::markMoment(*store);
    EXPECT_EQ(store->pendingMomentWrites(), 0);
    EXPECT_FALSE(store->problem());
}

TEST_F(LauncherMenuTest, NewRecordingLeavesTheArchiveAndFrontsTheMinimisedMainWindow) {
    addMeeting("Weekly sync");
    auto store = makeStore();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    // Selection, archive and introduction are all set, so that newRecording has each of them to
    // clear.
    store->setSelection(store->entries().front().id());
    store->setArchivePresented(true);
    store->onboarding().present();

    QWidget main;
    main.setObjectName("main-1");
    main.showMinimized();
    int opened = 0;
    // A main window is in the list, so it is restored from its minimised state and the callback
    // stays unused.
    LauncherMenu::newRecording(*store, {&main}, [&] { ++opened; });
    EXPECT_FALSE(store->selection());
    EXPECT_FALSE(store->archivePresented());
    EXPECT_FALSE(store->onboarding().isPresented());
    EXPECT_FALSE(main.isMinimized());
    EXPECT_EQ(opened, 0);

    // Only a panel open: a main window is opened instead.
    QWidget panel(nullptr, Qt::Tool);
    // The name also begins with "main", but a tool panel must not be taken for a main window.
    panel.setObjectName("main-panel");
    panel.show();
    LauncherMenu::newRecording(*store, {&panel}, [&] { ++opened; });
    EXPECT_EQ(opened, 1);
}

TEST_F(LauncherMenuTest, ItemsFollowTheRecorderAndDisabledActionsDoNothing) {
    // With no store the menu is empty and activate returns false, so the launcher can ask before
    // the recorder exists.
    EXPECT_TRUE(LauncherMenu::menu(nullptr, {}, {}).empty()) << "no recorder, no items";
    EXPECT_FALSE(LauncherMenu::activate("new-recording", nullptr, {}, {}));

    auto store = makeStore();
    int opened = 0;
    auto open = [&] { ++opened; };
    EXPECT_EQ(describe(LauncherMenu::menu(store.get(), {}, open)), "new-recording\n");
    store->setArchivePresented(true);
    EXPECT_TRUE(LauncherMenu::activate("new-recording", store.get(), {}, open));
    EXPECT_FALSE(store->archivePresented());
    EXPECT_EQ(opened, 1) << "no main window: one is opened";

    // A start holds its reservation but no worker yet.
    store->reserveStart();
    EXPECT_EQ(describe(LauncherMenu::menu(store.get(), {}, open)),
              "pause-recording (disabled)\nstop-recording\nmark-moment (disabled)\n");
    EXPECT_FALSE(LauncherMenu::activate("pause-recording", store.get(), {}, open));
    EXPECT_FALSE(LauncherMenu::activate("new-recording", store.get(), {}, open)) << "not listed while recording";
    // An unknown name is refused with false, just like a disabled entry.
    EXPECT_FALSE(LauncherMenu::activate("no-such-action", store.get(), {}, open));

    // Being paused turns the pause entry into resume, while the phase "Stopping" disables both it
    // and stop.
    store->setIsPaused(true);
    store->setPhase("Stopping");
    EXPECT_EQ(describe(LauncherMenu::menu(store.get(), {}, open)),
              "resume-recording (disabled)\nstop-recording (disabled)\nmark-moment (disabled)\n");
    EXPECT_FALSE(LauncherMenu::activate("stop-recording", store.get(), {}, open));
    EXPECT_TRUE(store->isPaused()) << "a disabled stop changed nothing";
    // Only the phase changes here. The reservation and the pause remain, so resume and stop become
    // available, while marking a moment stays disabled.
    store->setPhase("Paused");
    EXPECT_EQ(describe(LauncherMenu::menu(store.get(), {}, open)),
              "resume-recording\nstop-recording\nmark-moment (disabled)\n");
}

} // namespace
} // namespace mirvak
