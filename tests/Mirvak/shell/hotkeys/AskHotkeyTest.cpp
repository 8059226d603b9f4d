// The ask hot key during a real recording, and the recording's panels
// closing when it ends: the application object and its
// delegate in this process, the real capture worker recording a window of
// the test X server, the key pressed with xdotool. On a display of its own
// ("own-desktop" in LABELS), since every other copy of the application on
// the display would take the same key.
#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/assistant/LiveInsightsWindow.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/platform/GlobalKeyGrabber.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/Archive.h"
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
    RecordingHome home(550);
    TestWindow& window = home.meetingWindow;

    MirvakApp app(home.applicationOptions());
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
    LiveInsightsWindow::shared().show(store.liveInsights());
    QWidget* insights = LiveInsightsWindow::shared().window();
    ASSERT_TRUE(serveUntil([&] { return insights->isVisible(); }));

    // Both panels belong to the recording: they close when it ends.
    store.stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
    EXPECT_TRUE(serveUntil([&] { return !assistantWindow()->isVisible() && !insights->isVisible(); }));
}

// Ctrl+M and Ctrl+Alt+A belong to the desktop's other applications until a
// recording runs; the ask key is a convenience, yet a combination another
// application holds then is said, not dropped: the user would press it and
// see nothing.
// Serves the event loop for `duration`: queued registrations have run.
void serveFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

TEST(AskHotkey, TheRecordingKeysAreTakenOnlyWhileRecordingAndAConflictIsSaid) {
    TemporaryFolder folder;
    const fs::path library = folder.path() / "Library";
    fs::create_directories(library);
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    TestWindow::Options windowOptions;
    windowOptions.width = 320;
    windowOptions.height = 180;
    windowOptions.frameRate = 15;
    TestWindow window(windowOptions);

    MirvakApp app(recordingApplicationOptions(folder, library, defaults));
    app.launch();
    ASSERT_TRUE(serveUntil([&] { return app.startup().store() != nullptr && app.startup().store()->detection(); }));
    RecorderStore& store = *app.startup().store();
    DetectionCoordinator* detection = store.detection();
    chooseWindow(store, window);
    serveFor(std::chrono::milliseconds(300));

    GlobalKeyGrabber otherApplication;
    const auto layout = otherApplication.layout();
    ASSERT_TRUE(layout);
    const std::uint16_t m = *layout->keyCode("m");
    const std::uint16_t a = *layout->keyCode("a");
    // Idle: both combinations are free for another application.
    EXPECT_EQ(otherApplication.grab(m, GlobalKeyGrabber::control, [] {}), GlobalKeyGrabber::Result::grabbed);
    otherApplication.ungrab(m, GlobalKeyGrabber::control);
    ASSERT_EQ(otherApplication.grab(a, GlobalKeyGrabber::control | GlobalKeyGrabber::alt, [] {}),
              GlobalKeyGrabber::Result::grabbed);
    EXPECT_FALSE(detection->setupMessage()) << *detection->setupMessage();

    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;
    ASSERT_TRUE(serveUntil([&] { return detection->setupMessage().has_value(); }));
    EXPECT_EQ(*detection->setupMessage(), "Ctrl+Alt+A could not be registered. It may already be used by another "
                                          "app. Your previous shortcut is unchanged.");
    EXPECT_EQ(app.delegate().lastHotkeyError(), detection->setupMessage());
    // The moment key is Mirvak's while it records.
    GlobalKeyGrabber thirdApplication;
    EXPECT_NE(thirdApplication.grab(m, GlobalKeyGrabber::control, [] {}), GlobalKeyGrabber::Result::grabbed);

    store.stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
    serveFor(std::chrono::milliseconds(300));
    EXPECT_EQ(thirdApplication.grab(m, GlobalKeyGrabber::control, [] {}), GlobalKeyGrabber::Result::grabbed);
}

} // namespace
} // namespace mirvak::test
