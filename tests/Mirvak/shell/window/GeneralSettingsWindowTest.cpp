// The General settings tab and the Help menu on the test X server, used
// through xdotool as a user would: finishing setup from the settings,
// showing the library in a file manager on a private bus, start at login,
// and reopening the introduction from the menu bar.
#include "Mirvak/onboarding-views/PermissionSettingsView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/OnboardingCommands.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/FakeFileManager.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Launches the whole application on a temporary folder whose saved setup is unfinished, then
// drives it with real key presses and clicks. SetUp saves that setup and scripts the permissions
// before the launch, and the store is built from the same defaults, permissions and login item
// that the fixture keeps, so a test can change something in the window and check it from outside.
// Input and bus calls arrive asynchronously, so each step waits with serveUntil before the next
// one relies on it. Results are read from the settings file, the private bus, the autostart entry
// or the store.
class GeneralSettingsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library);
        // Setup never finished, the introduction put off; only the screen
        // is needed, and the scripted desktop allows everything.
        OnboardingConfiguration setup;
        setup.requirements.nativeMeetings = false;
        setup.requirements.browserMeetings = false;
        setup.requirements.includeMicrophone = false;
        setup.transcription = false;
        setup.introductionDismissed = true;
        // Saved before the application exists, because the store made at launch is handed these
        // same defaults.
        OnboardingConfiguration::save(setup, *defaults);
        permissions->desktop = [] {
            DesktopAccess desktop;
            desktop.screenCapture = true;
            desktop.soundServer = true;
            desktop.microphones = {{"testmic", "Test Microphone"}};
            // Repeats the id of the one microphone listed above, so the default names a device
            // that is present.
            desktop.defaultMicrophoneID = std::string("testmic");
            return desktop;
        };
        permissions->windows = {{0x400001, "Weekly sync", "Meetings App"}};

        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        // Captures the fixture by pointer and reads its members when called, so the fixture has to
        // outlive the application.
        options.makeStore = [this](const fs::path& root) {
            RecorderEnvironment environment = libraryRecorderEnvironment(folder, defaults);
            // Both answers are fixed to yes, so the outcome does not depend on what the test
            // machine allows.
            environment.captureAccessCheck = [] { return true; };
            environment.microphoneAuthorized = [] { return true; };
            std::shared_ptr<OnboardingCoordinator> onboarding =
                OnboardingCoordinator::standard(defaults, permissions, [](const std::string&) {
                    // An empty optional for every name asked about: there is no browser
                    // connection, which fits browserMeetings being off above.
                    return std::optional<BrowserConnection>();
                });
            return std::make_unique<RecorderStore>(Archive(root), environment, onboarding, loginItem);
        };
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
    }

    // Scrolls the pane until `widget` is in view.
    static void reveal(GeneralSettingsView& general, QWidget* widget) {
        // Clicks land at a position on the screen, so a control scrolled out of view could not be
        // hit. The margins keep 20 pixels beside it and 40 above and below.
        if (auto* scroll = general.findChild<QScrollArea*>()) {
            scroll->ensureWidgetVisible(widget, 20, 40);
        }
        // Lets the scroll take effect before the caller works out where to click.
        QApplication::processEvents();
    }
    // Opens the file afresh instead of asking the shared defaults, so it turns true only once the
    // finished setup has reached the disk.
    bool completed() const {
        return OnboardingConfiguration::load(UserDefaults(folder.path() / "defaults.json")).completed;
    }

    // Declared first because the initialisers below build their paths from it. Members are
    // destroyed in reverse order, so the application goes before the folder it works in.
    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::shared_ptr<ScriptedSetupPermissions> permissions = std::make_shared<ScriptedSetupPermissions>();
    // Runs while the fixture is constructed. It writes a one-line script, makes it executable for
    // its owner, and points the autostart folder inside the temporary folder, so the user's own
    // login items stay untouched.
    std::shared_ptr<LoginItemController> loginItem = [this] {
        const fs::path executable = folder.path() / "bin" / "Mirvak";
        fs::create_directories(executable.parent_path());
        std::ofstream(executable) << "#!/bin/sh\n";
        fs::permissions(executable, fs::perms::owner_all);
        return std::make_shared<LoginItemController>(
            LoginItemController::Options{folder.path() / "config" / "autostart", executable});
    }();
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(GeneralSettingsWindowTest, EnableRecordingFinishesSetupAndTheBlockDisappears) {
    // xdotool's keys go to whichever window has the focus, so the shortcut has to wait for the
    // main window.
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys("ctrl+comma"));
    ASSERT_TRUE(serveUntil([&] {
        // There can be moments with no active window while the focus moves to the settings, hence
        // the null check.
        auto* general = QApplication::activeWindow() ? QApplication::activeWindow()->findChild<GeneralSettingsView*>()
                                                     : nullptr;
        return general && general->isVisible();
    }));
    auto* general = QApplication::activeWindow()->findChild<GeneralSettingsView*>();
    PermissionSettingsView* permissionsPane = general->permissions();
    ASSERT_TRUE(serveUntil([&] { return permissionsPane->enableButton()->isEnabled(); }));
    EXPECT_FALSE(completed());
    reveal(*general, permissionsPane->enableButton());
    screenshot("real-general-enable-recording.png");
    ASSERT_TRUE(clickOn(permissionsPane->enableButton()));
    ASSERT_TRUE(serveUntil([&] { return completed(); }));
    // Waited for separately from the file. isHidden asks about the block itself, whereas isVisible
    // would also be false if a parent were hidden.
    ASSERT_TRUE(serveUntil([&] { return permissionsPane->enablingBlock()->isHidden(); }));
    screenshot("real-general-setup-finished.png");
}

TEST_F(GeneralSettingsWindowTest, ShowRecordingsAndStartAtLogin) {
    PrivateBus bus;
    FakeFileManager fileManager(bus);
    ASSERT_TRUE(fileManager.registered());
    QDBusConnection application = bus.connect("application");

    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys("ctrl+comma"));
    ASSERT_TRUE(serveUntil([&] {
        auto* active = QApplication::activeWindow();
        auto* general = active ? active->findChild<GeneralSettingsView*>() : nullptr;
        return general && general->isVisible();
    }));
    auto* general = QApplication::activeWindow()->findChild<GeneralSettingsView*>();
    // Replaces the page's function so that the request goes to the private bus, where the fake
    // file manager records it, and not to the desktop's own.
    general->showFolder = [application](const fs::path& folder) {
        FileManagerReveal(application).showFolder(folder);
    };
    reveal(*general, general->showRecordingsButton());
    ASSERT_TRUE(clickOn(general->showRecordingsButton()));
    ASSERT_TRUE(serveUntil([&] { return !fileManager.calls().empty(); }));
    const auto calls = fileManager.calls();
    EXPECT_EQ(calls[0].method, "ShowFolders");
    // The folder travels as a fully encoded file URL in a list of one; a space in the path, for
    // example, would be written %20.
    EXPECT_EQ(calls[0].uris,
              QStringList{QUrl::fromLocalFile(QString::fromStdString(library.string())).toString(QUrl::FullyEncoded)});

    reveal(*general, general->startAtLogin()->toggle());
    ASSERT_TRUE(clickOn(general->startAtLogin()->toggle()));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(loginItem->entryPath()); }));
    EXPECT_EQ(loginItem->entryPath().filename(), "local.mirvak.Recorder.desktop");
    ChildProcess::Options validate;
    validate.executable = "desktop-file-validate";
    validate.arguments = {loginItem->entryPath().string()};
    const auto result = ChildProcess::run(validate);
    // The validator prints its complaints to standard output, so a failure here shows them in the
    // test's message.
    EXPECT_EQ(result.standardOutput, "");
    screenshot("real-general-start-at-login.png");
}

TEST_F(GeneralSettingsWindowTest, HelpMenuReopensTheIntroduction) {
    QMenuBar* bar = window->menuBar();
    QMenu* help = bar->findChild<QMenu*>("helpMenu");
    ASSERT_TRUE(help);
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(clickOnAction(bar, help->menuAction()));
    // The menu has to be open before one of its items can be clicked.
    ASSERT_TRUE(serveUntil([&] { return help->isVisible(); }));
    QAction* welcome = help->findChild<QAction*>("welcomeToMirvak");
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->text(), "Welcome to Mirvak…");
    EXPECT_TRUE(welcome->isEnabled());
    screenshot("real-help-menu.png");
    ASSERT_TRUE(clickOnAction(help, welcome));
    ASSERT_TRUE(serveUntil([&] { return store->onboarding().isPresented(); }));
    EXPECT_EQ(store->onboarding().currentStep(), OnboardingStep::welcome);
    // The store's state and the window are checked separately: the introduction is a top-level
    // window, found by its title.
    ASSERT_TRUE(serveUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == "Welcome to Mirvak") {
                return true;
            }
        }
        return false;
    }));
    screenshot("real-help-welcome.png");
}

} // namespace
} // namespace mirvak::test
