// The ask hot key during a real recording: the application object and its
// delegate in this process, the real capture worker recording a window of
// the test X server, the key pressed with xdotool. Run alone, since every
// other copy of the application on this display would take the same key.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

QWidget* assistantWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "live-assistant-window") {
            return widget;
        }
    }
    return nullptr;
}

TEST(AskHotkey, DuringARecordingTheKeyShowsTheAssistantAndAPressWhileItIsActiveHidesIt) {
    TemporaryFolder folder;
    const fs::path library = folder.path() / "Library";
    fs::create_directories(library);
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");

    TestWindow::Options windowOptions;
    windowOptions.width = 480;
    windowOptions.height = 270;
    windowOptions.frameRate = 15;
    windowOptions.toneFrequency = 550;
    TestWindow window(windowOptions);

    MirvakApp app(recordingApplicationOptions(folder, library, defaults));
    app.launch();
    ASSERT_TRUE(serveUntil([&] { return app.startup().store() != nullptr; }));
    RecorderStore& store = *app.startup().store();
    chooseWindow(store, window);

    // Outside a recording the key does nothing: no window is even made.
    app.delegate().askHotkeyPressed();
    EXPECT_EQ(assistantWindow(), nullptr);

    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;
    ASSERT_TRUE(serveUntil([&] { return store.phase() == "Recording"; })) << store.phase();

    ASSERT_TRUE(pressKeys("ctrl+alt+a"));
    ASSERT_TRUE(serveUntil([&] {
        QWidget* shown = assistantWindow();
        return shown != nullptr && shown->isVisible();
    }));
    ASSERT_TRUE(serveUntil([&] { return assistantWindow()->isActiveWindow(); }));
    EXPECT_EQ(assistantWindow()->windowTitle(), "Ask About This Call");

    ASSERT_TRUE(pressKeys("ctrl+alt+a"));
    ASSERT_TRUE(serveUntil([&] { return !assistantWindow()->isVisible(); }));

    // The tray's "Ask About This Call…" brings the same window back.
    app.delegate().showLiveAssistant();
    ASSERT_TRUE(serveUntil([&] { return assistantWindow()->isVisible(); }));

    store.stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
}

} // namespace
} // namespace mirvak::test
