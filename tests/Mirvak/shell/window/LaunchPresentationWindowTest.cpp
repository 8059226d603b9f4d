// The first start on a desktop without a tray, on the test X server: the
// launch presents the setup window alone, and setup stays in front of a
// main window brought forward while it is presented.
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

int shownMainWindows(MirvakApp& app) {
    int shown = 0;
    for (MainWindow* window : app.mainWindows()) {
        shown += window->isVisible() ? 1 : 0;
    }
    return shown;
}

TEST(LaunchPresentationWindowTest, AFreshHomeWithoutATrayShowsSetupAloneAndKeepsItInFront) {
    TemporaryFolder folder;
    const fs::path library = folder.path() / "Library";
    fs::create_directories(library);
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    MirvakApp app(libraryApplicationOptions(folder, library, defaults));
    app.launch();
    ASSERT_TRUE(serveUntil([&] {
        OnboardingWindowController* setup = app.delegate().onboardingWindow();
        return app.startup().store() && setup && setup->isVisible() && setup->isActiveWindow();
    }));
    OnboardingWindowController* setup = app.delegate().onboardingWindow();
    // The start-up screen's main window went; nothing stands behind setup.
    ASSERT_TRUE(serveUntil([&] { return shownMainWindows(app) == 0; }));
    screenshot("launch-setup-alone.png");

    // Something brings the main window forward while setup is presented
    // (the end of the test recording, the tray, a link): setup stays in
    // front.
    app.delegate().activateMainWindow();
    ASSERT_TRUE(serveUntil([&] { return shownMainWindows(app) == 1; }));
    ASSERT_TRUE(serveUntil([&] { return setup->isActiveWindow(); }));
    EXPECT_TRUE(setup->isVisible());
    screenshot("launch-setup-in-front.png");

    // Put off, setup hands over to the main window.
    app.startup().store()->onboarding().dismiss();
    ASSERT_TRUE(serveUntil([&] {
        return !setup->isVisible() && !app.mainWindows().empty() && app.mainWindows().front()->isActiveWindow();
    }));
}

} // namespace
} // namespace mirvak::test
