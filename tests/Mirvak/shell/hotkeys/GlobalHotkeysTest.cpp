// The application's global hot keys, pressed with xdotool on the test X
// server while the application runs in this process.
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/platform/GlobalKeyGrabber.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <future>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

// The application in this process over a library of its own, launched
// until its recorder and main window exist. Its setup was finished before
// the launch, as a returning user's was: on a fresh setup the launch shows
// the setup window and closes the main window, so the key would have no
// window to bring forward.
class LaunchedApp {
public:
    LaunchedApp() {
        fs::create_directories(library_);
        MirvakApp::Options options;
        options.defaults = defaults_;
        options.preparation = std::make_shared<test::ReadyLibrary>(library_);
        options.makeStore = [this](const fs::path& root) {
            RecorderEnvironment environment;
            environment.makeCloudUploads = test::memoryCloudBackup();
            environment.defaults = defaults_;
            environment.applicationSupportRoot = folder_.path() / "support";
            return std::make_unique<RecorderStore>(Archive(root), environment);
        };
        options.trayAvailable = false;
        options.scheme = Theme::Scheme::light;
        options.increasedContrast = false;
        app_ = std::make_unique<MirvakApp>(std::move(options));
        app_->launch();
    }
    bool ready() {
        return processEventsUntil([&] { return app_->startup().store() != nullptr && !app_->mainWindows().empty(); });
    }
    MirvakApp& app() { return *app_; }
    RecorderStore& store() { return *app_->startup().store(); }

private:
    test::TemporaryFolder folder_;
    fs::path library_ = folder_.path() / "Library";
    std::shared_ptr<UserDefaults> defaults_ = [this] {
        test::seedCompletedSetup(folder_.path() / "defaults.json");
        return std::make_shared<UserDefaults>(folder_.path() / "defaults.json");
    }();
    std::unique_ptr<MirvakApp> app_;
};

TEST(GlobalHotkeys, TheRecordingKeyWithNoWindowChosenBringsTheNewRecordingScreenForward) {
    LaunchedApp launched;
    ASSERT_TRUE(launched.ready());
    MirvakApp& app = launched.app();
    RecorderStore& store = launched.store();
    ASSERT_NE(store.detection(), nullptr);
    EXPECT_FALSE(store.detection()->setupMessage()) << *store.detection()->setupMessage();

    OnboardingConfiguration setup = store.onboarding().configuration();
    setup.completed = true;
    setup.requirements.includeMicrophone = false;
    EXPECT_TRUE(test::useSavedSetup(store.onboarding(), setup));
    store.onboarding().updateAccess();
    ASSERT_TRUE(store.archivePresented());
    ASSERT_FALSE(store.windowID());

    // The user works in another application when pressing the key.
    test::TestWindow::Options other;
    other.width = 320;
    other.height = 200;
    test::TestWindow elsewhere(other);
    ASSERT_TRUE(test::runXdotool({"windowactivate", "--sync", std::to_string(elsewhere.windowID())}));
    QWidget* shown = app.mainWindows().front();
    ASSERT_TRUE(processEventsUntil([&] { return !shown->isActiveWindow(); }));

    ASSERT_TRUE(test::pressKeys("super+shift+r"));
    ASSERT_TRUE(processEventsUntil([&] { return store.showsStartShortcutHint(); }));
    EXPECT_FALSE(store.archivePresented());
    EXPECT_TRUE(processEventsUntil([&] { return shown->windowTitle() == "New Recording"; }))
        << shown->windowTitle().toStdString();
    // The refusal is said where the user is: the window comes forward with it.
    EXPECT_TRUE(processEventsUntil([&] { return shown->isActiveWindow(); }));
    const auto* status = shown->findChild<QLabel*>("recording-start-status-text");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return status->text().startsWith("Choose a window, then press "); }))
        << status->text().toStdString();
    test::screenshot("global-hotkey-refused.png");
}

} // namespace
} // namespace mirvak
