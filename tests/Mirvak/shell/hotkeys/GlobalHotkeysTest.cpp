// The application's global hot keys, pressed with xdotool on the test X
// server while the application runs in this process.
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <future>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

TEST(GlobalHotkeys, TheRecordingKeyWithNoWindowChosenBringsTheNewRecordingScreenForward) {
    test::TemporaryFolder folder;
    const fs::path library = folder.path() / "Library";
    fs::create_directories(library);
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");

    MirvakApp::Options options;
    options.defaults = defaults;
    options.preparation = std::make_shared<test::ReadyLibrary>(library);
    options.makeStore = [&](const fs::path& root) {
        RecorderEnvironment environment;
        environment.defaults = defaults;
        environment.applicationSupportRoot = folder.path() / "support";
        return std::make_unique<RecorderStore>(Archive(root), environment);
    };
    options.trayAvailable = false;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    MirvakApp app(std::move(options));
    app.launch();
    ASSERT_TRUE(processEventsUntil([&] { return app.startup().store() != nullptr && !app.mainWindows().empty(); }));
    RecorderStore& store = *app.startup().store();
    ASSERT_NE(store.detection(), nullptr);
    EXPECT_FALSE(store.detection()->setupMessage()) << *store.detection()->setupMessage();

    OnboardingConfiguration setup = store.onboarding().configuration();
    setup.completed = true;
    setup.requirements.includeMicrophone = false;
    EXPECT_TRUE(test::useSavedSetup(store.onboarding(), setup));
    store.onboarding().updateAccess();
    ASSERT_TRUE(store.archivePresented());
    ASSERT_FALSE(store.windowID());

    ASSERT_TRUE(test::pressKeys("super+shift+r"));
    ASSERT_TRUE(processEventsUntil([&] { return store.showsStartShortcutHint(); }));
    EXPECT_FALSE(store.archivePresented());
    EXPECT_TRUE(processEventsUntil([&] { return app.mainWindows().front()->windowTitle() == "New Recording"; }))
        << app.mainWindows().front()->windowTitle().toStdString();
}

} // namespace
} // namespace mirvak
