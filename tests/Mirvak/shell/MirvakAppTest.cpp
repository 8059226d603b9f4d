/*
 * Runs the application object from launch() to a ready store and checks which windows, tray icon
 * and menus it shows. The tests share one pattern: settings go into the fixture's defaults, a
 * GatedPreparation holds back the library, then release() lets it go on and processEventsUntil
 * runs the event loop until the delegate has a store. Main windows left open are deleted by the
 * test itself or by its fixture's destructor.
 */
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "tests/Mirvak/shell/ShellFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Columns: name, whether a tray can show the icon, "menuBar.showsExtra",
// launch arguments; main windows open before the library is ready, and
// after.
struct LaunchCase {
    const char* name;
    bool trayAvailable;
    bool showsExtra;
    std::vector<std::string> arguments;
    // 0 just when trayAvailable and showsExtra are both true; otherwise a window opens at once, as
    // there would be no visible sign of the application while the library is prepared.
    std::size_t windowsBefore;
    // With a usable tray, a plain launch opens one window once the store is ready, while a link or
    // a start at login opens none. A window opened early is kept and not doubled.
    std::size_t windowsAfter;
};

class MirvakAppLaunchTest : public test::ShellFixture, public testing::WithParamInterface<LaunchCase> {
protected:
    // Runs after the test body, when the local MirvakApp is gone, and before ShellFixture's own
    // members are destroyed. qobject_cast gives null for other kinds of widget, and deleting null
    // does nothing.
    ~MirvakAppLaunchTest() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            delete qobject_cast<MainWindow*>(widget);
        }
    }
};

TEST_P(MirvakAppLaunchTest, TheLaunchRunsOnceTrayOrNot) {
    const LaunchCase& c = GetParam();
    defaults->setBoolean(ApplicationSettings::showsMenuBarExtraKey, c.showsExtra);
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    MirvakApp::Options options;
    options.arguments = c.arguments;
    options.defaults = defaults;
    options.preparation = preparation;
    options.makeStore = [this](const std::filesystem::path& root) { return makeStore(root); };
    options.trayAvailable = c.trayAvailable;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    MirvakApp app(options);
    app.launch();
    app.launch(); // once only
    EXPECT_EQ(preparation->runs, 1);
    // The icon object follows the setting alone: in the noTrayHost rows it exists although no tray
    // can show it.
    EXPECT_EQ(app.trayIcon() != nullptr, c.showsExtra);
    EXPECT_EQ(app.mainWindows().size(), c.windowsBefore);

    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return app.delegate().store() != nullptr; }));
    EXPECT_EQ(app.mainWindows().size(), c.windowsAfter);
}

// noTrayHostLinkLaunch differs from trayLinkLaunch in the tray alone, which turns the counts from
// 0 and 0 into 1 and 1. extraTurnedOff gets the same counts with a tray present but the setting
// off.
INSTANTIATE_TEST_SUITE_P(
    Cases, MirvakAppLaunchTest,
    testing::Values(LaunchCase{"trayDefaultLaunch", true, true, {"Mirvak"}, 0, 1},
                    LaunchCase{"trayLinkLaunch", true, true, {"Mirvak", "mirvak://meeting/A"}, 0, 0},
                    LaunchCase{"trayAtLogin", true, true, {"Mirvak", "--started-at-login"}, 0, 0},
                    LaunchCase{"noTrayHostDefaultLaunch", false, true, {"Mirvak"}, 1, 1},
                    LaunchCase{"noTrayHostLinkLaunch", false, true, {"Mirvak", "mirvak://meeting/A"}, 1, 1},
                    LaunchCase{"extraTurnedOff", true, false, {"Mirvak"}, 1, 1}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

// A new user: setup was never finished, so the launch presents the setup
// window instead of the main window; starting the application again brings
// it forward; leaving it for now hands over to the main window.
class MirvakAppSetupTest : public test::ShellFixture {};

TEST_F(MirvakAppSetupTest, ANewUserMeetsTheSetupWindowFirst) {
    // A missing onboarding entry is what marks a new user. The arguments are those of
    // trayDefaultLaunch, which opens a main window once the store is ready.
    defaults->remove(OnboardingConfiguration::defaultsKey);
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    MirvakApp::Options options;
    options.arguments = {"Mirvak"};
    options.defaults = defaults;
    options.preparation = preparation;
    options.makeStore = [this](const std::filesystem::path& root) { return makeStore(root); };
    options.trayAvailable = true;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    options.reduceMotion = true;
    MirvakApp app(options);
    app.launch();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return app.delegate().store() != nullptr; }));
    OnboardingWindowController* setup = app.delegate().onboardingWindow();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->windowTitle(), "Welcome to Mirvak");
    EXPECT_TRUE(app.mainWindows().empty());

    // Minimized first so that reopen() has something to undo: it must restore the setup window and
    // still open no main window.
    setup->showMinimized();
    app.delegate().reopen();
    EXPECT_FALSE(setup->isMinimized());
    EXPECT_TRUE(app.mainWindows().empty());

    // Setup is left before the recording screen is asked for; after both calls the setup window is
    // hidden and exactly one main window is open.
    app.delegate().store()->onboarding().dismissIntroduction();
    app.delegate().store()->showNewRecording();
    EXPECT_FALSE(setup->isVisible());
    EXPECT_EQ(app.mainWindows().size(), 1u);
    for (MainWindow* window : app.mainWindows()) {
        delete window;
    }
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// The tray's idle menu carries detection's status line and follows the
// coordinator's changes.
// The Window menu of a main window, before Help, opens the one "Meeting
// Brief" window, and brings the open one forward.
class MirvakAppWindowMenuTest : public test::ShellFixture {
protected:
    ~MirvakAppWindowMenuTest() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            delete qobject_cast<MainWindow*>(widget);
        }
    }
};

TEST_F(MirvakAppWindowMenuTest, TheMeetingBriefItemOpensThenRaisesTheWindow) {
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    MirvakApp::Options options;
    options.arguments = {"Mirvak"};
    options.defaults = defaults;
    options.preparation = preparation;
    options.makeStore = [this](const std::filesystem::path& root) { return makeStore(root); };
    // Without a tray the launch opens a main window, whose menu bar the test needs.
    options.trayAvailable = false;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    MirvakApp app(options);
    app.launch();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return app.delegate().store() != nullptr; }));
    ASSERT_FALSE(app.mainWindows().empty());
    MainWindow* window = app.mainWindows().front();

    // Menus are noted by object name in bar order, so that windowMenu can be checked to sit right
    // before helpMenu. The item is looked for by its text across all the menus; if several
    // matched, the last would win.
    std::vector<std::string> menus;
    QAction* item = nullptr;
    for (QAction* action : window->menuBar()->actions()) {
        if (QMenu* menu = action->menu()) {
            menus.push_back(menu->objectName().toStdString());
            for (QAction* entry : menu->actions()) {
                if (entry->text() == "Meeting Brief") {
                    item = entry;
                }
            }
        }
    }
    // Guards the index below: size() is unsigned, so with fewer than two menus size() - 2 would
    // wrap around.
    ASSERT_GE(menus.size(), 2u);
    EXPECT_EQ(menus[menus.size() - 2], "windowMenu");
    EXPECT_EQ(menus.back(), "helpMenu");
    ASSERT_NE(item, nullptr);

    // The brief window is built on the first trigger, not at launch.
    EXPECT_EQ(app.meetingBriefWindow(), nullptr);
    item->trigger();
    MeetingBriefWindow* brief = app.meetingBriefWindow();
    ASSERT_NE(brief, nullptr);
    EXPECT_TRUE(brief->isVisible());
    EXPECT_EQ(brief->windowTitle().toStdString(), "Meeting Brief");
    // Hidden rather than closed, so the second trigger can be checked to show the same object
    // again.
    brief->hide();
    item->trigger();
    EXPECT_EQ(app.meetingBriefWindow(), brief) << "one window, brought forward";
    EXPECT_TRUE(brief->isVisible());
    brief->close();
}

// No main windows to clean up here: with a usable tray, a start at login opens none.
class MirvakAppTrayTest : public test::ShellFixture {};

TEST_F(MirvakAppTrayTest, TheStatusLineFollowsTheDetectionMode) {
    defaults->setBoolean(ApplicationSettings::showsMenuBarExtraKey, true);
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    MirvakApp::Options options;
    options.arguments = {"Mirvak", "--started-at-login"};
    options.defaults = defaults;
    options.preparation = preparation;
    options.makeStore = [this](const std::filesystem::path& root) { return makeStore(root); };
    options.trayAvailable = true;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    MirvakApp app(options);
    app.launch();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return app.delegate().store() != nullptr; }));
    DetectionCoordinator* detection = app.delegate().store()->detection();
    ASSERT_NE(detection, nullptr);
    ASSERT_NE(app.trayMenu(), nullptr);
    // Fetches the menu anew at each call and finds the action by object name, so the result
    // doesn't hang on an old menu pointer. An empty string means there is no such action, and none
    // of the expectations accepts it.
    const auto statusLine = [&] {
        for (const QAction* action : app.trayMenu()->actions()) {
            if (action->objectName() == "detectionStatus") {
                return action->text().toStdString();
            }
        }
        return std::string();
    };
    // Readiness is reported as true before the mode changes. The preferences are copied, changed
    // in mode alone and handed back, so the other settings stay as they were.
    const auto setMode = [&](DetectionMode mode) {
        detection->setRecordingReadiness(true, {});
        DetectionPreferences preferences = detection->preferences();
        preferences.mode = mode;
        detection->updatePreferences(preferences);
    };
    setMode(DetectionMode::monitor);
    // No events are processed between setMode and this read, so the menu has to follow the
    // coordinator's change within the call itself.
    EXPECT_EQ(statusLine(), "Monitoring meetings");
    setMode(DetectionMode::automatic);
    EXPECT_EQ(statusLine(), "Waiting for a joined meeting");
    setMode(DetectionMode::off);
    EXPECT_EQ(statusLine(), "Detection off");
}

} // namespace
} // namespace mirvak
