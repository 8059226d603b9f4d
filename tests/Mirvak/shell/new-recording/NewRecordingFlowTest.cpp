// A new recording made as a user makes it, in the main window on the test X
// server: New Recording in the toolbar, the window picker, a title, Start
// Recording, then Pause, Resume and Stop in the recording's workspace, all
// on a wallpaper the user chose. The application
// object runs in this process with the real capture worker, recording a
// window of another process that plays a tone, and a microphone of its own.
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/HealthView.h"
#include "Mirvak/assistant/LiveAssistantPanel.h"
#include "Mirvak/recording/RecordingSessionHeader.h"
#include "Mirvak/recording/RecordingWorkspaceView.h"
#include "Mirvak/assistant/LiveInsightsPanel.h"
#include "Mirvak/recording/RecordingSetupView.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerTile.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/TestWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QToolBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

TEST(NewRecordingFlow, AWindowChosenInThePickerIsRecordedPausedResumedAndStopped) {
    TemporaryFolder folder;
    const fs::path library = folder.path() / "Library";
    fs::create_directories(library);
    // A microphone of this test that hears a tone, and a meeting window
    // whose application plays one.
    SoundServer sound;
    TestMicrophone microphone(sound);
    TonePlayer voice(microphone.sinkName(), 330, 0.3);
    TestWindow::Options windowOptions;
    windowOptions.width = 720;
    windowOptions.height = 450;
    windowOptions.frameRate = 15;
    windowOptions.toneFrequency = 440;
    TestWindow meetingApp(windowOptions);
    // Recording setup finished with that microphone (until the setup window
    // exists, the test stores what it would leave behind).
    {
        std::ofstream seed(folder.path() / "defaults.json");
        seed << R"({"appearance.wallpaper": "horizon", "onboarding.v1": {"requirements": {"nativeMeetings": true, "browserMeetings": true,
            "includeMicrophone": true}, "browser": "chrome", "mode": "off", "completed": true,
            "microphoneMode": "selectedDevice", "microphoneID": ")"
             << microphone.sourceName() << R"(", "requestedScreen": false, "requestedAccessibility": false}})";
    }
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");

    MirvakApp app(recordingApplicationOptions(folder, library, defaults));
    MainWindow* window = launchOnScreen(app);
    ASSERT_TRUE(window);
    RecorderStore& store = *app.startup().store();
    window->resize(1280, 860);
    ASSERT_TRUE(serveUntil([&] {
        const SetupAccess& access = store.onboarding().access();
        return access.screenCapture() && access.sourcesVerified() && !store.onboarding().isBusy();
    })) << "the setup never verified the desktop's windows";

    // New Recording in the toolbar.
    auto* toolbar = window->findChild<QToolBar*>("mainToolbar");
    ASSERT_NE(toolbar, nullptr);
    QAction* action = toolbar->findChild<QAction*>("newRecording");
    ASSERT_NE(action, nullptr);
    const auto newRecording = [&] {
        // The window manager may still be placing the window: click again
        // until the page shows.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!clickOn(toolbar->widgetForAction(action))) {
                return false;
            }
            if (serveUntil([&] { return shownWidget<RecordingSetupView>("recording-setup") != nullptr; },
                           std::chrono::seconds(2))) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(newRecording());
    RecordingSetupView* setup = shownWidget<RecordingSetupView>("recording-setup");
    EXPECT_EQ(setup->statusLabel()->text(), "Choose a window");

    // Choose a window: the meeting window's tile, then Use Window.
    ASSERT_TRUE(clickOn(setup->windowChoice()));
    ASSERT_TRUE(serveUntil([&] { return setup->windowPicker() && setup->windowPicker()->isVisible(); }));
    WindowPickerView* picker = setup->windowPicker();
    WindowPickerTile* tile = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        for (WindowPickerTile* candidate : picker->tiles()) {
            if (candidate->item().window.id == meetingApp.windowID() && candidate->hasThumbnail()) {
                tile = candidate;
            }
        }
        return tile != nullptr;
    })) << picker->contentState().toStdString();
    const std::uint32_t meetingWindow = tile->item().window.id;
    ASSERT_TRUE(clickOn(tile));
    ASSERT_TRUE(serveUntil([&] { return picker->useButton()->isEnabled(); }));
    screenshot("new-recording-picker.png");
    ASSERT_TRUE(clickOn(picker->useButton()));
    ASSERT_TRUE(serveUntil([&] { return setup->windowPicker() == nullptr; }));
    EXPECT_EQ(store.windowID(), meetingWindow);

    // A title, then Start Recording. The keys go where the focus is: until
    // the window manager has let go of the picker's frame a click there
    // lands on that frame, so the field is clicked until it has the focus.
    const auto focusTitle = [&] {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!clickOn(setup->titleField())) {
                return false;
            }
            if (serveUntil([&] { return setup->titleField()->hasFocus(); }, std::chrono::seconds(5))) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(focusTitle());
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Design review"}));
    ASSERT_TRUE(serveUntil([&] { return store.title() == "Design review"; }));
    ASSERT_TRUE(serveUntil([&] { return setup->startButton()->isEnabled(); }))
        << setup->statusLabel()->text().toStdString();
    // The recording screens lie on the user's wallpaper, as the header
    // above them does: neither the screen nor its page fills a background.
    QWidget* layer = window->findChild<QWidget*>("recording-view");
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->autoFillBackground());
    EXPECT_FALSE(setup->autoFillBackground());
    screenshot("new-recording-setup-ready.png");
    ASSERT_TRUE(clickOn(setup->startButton()));

    // The recording's workspace, once the recorder lists the new meeting.
    ASSERT_TRUE(serveUntil([&] { return shownWidget<RecordingWorkspaceView>("recording-workspace") != nullptr; }));
    RecordingWorkspaceView* workspace = shownWidget<RecordingWorkspaceView>("recording-workspace");
    ASSERT_TRUE(store.activeDirectory());
    const fs::path meeting = *store.activeDirectory();
    const CaptureRequest request = CaptureRequest::fromJSON(json::parse(readFile(meeting / "capture-request.json")));
    EXPECT_EQ(request.windowID, meetingWindow);
    EXPECT_EQ(Archive::read(meeting).title(), "Design review");
    auto* header = workspace->findChild<RecordingSessionHeader*>();
    auto* health = workspace->findChild<HealthView*>();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(health, nullptr);
    ASSERT_TRUE(serveUntil([&] {
        for (const HealthView::Row& row : health->rows()) {
            if (row.status.starts_with("Capturing")) {
                return true;
            }
        }
        return false;
    })) << "phase "
        << store.phase();
    ASSERT_TRUE(serveUntil([&] { return store.phase() == "Recording"; })) << store.phase();
    const QString clockAtStart = header->elapsedLabel()->text();
    ASSERT_TRUE(serveUntil([&] { return header->elapsedLabel()->text() != clockAtStart; }));
    auto* status = workspace->findChild<QLabel*>("recording-saving");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Saving on this computer");
    EXPECT_NE(workspace->findChild<LiveAssistantPanel*>(), nullptr);
    EXPECT_NE(workspace->findChild<LiveInsightsPanel*>(), nullptr);
    screenshot("new-recording-workspace.png");

    // Narrower than 820 points: one column.
    window->resize(980, 860);
    ASSERT_TRUE(serveUntil([&] { return workspace->compact(); })) << workspace->width();
    screenshot("new-recording-workspace-narrow.png");
    window->resize(1280, 860);
    ASSERT_TRUE(serveUntil([&] { return !workspace->compact(); }));

    // Pause, Resume, Stop.
    ASSERT_TRUE(serveUntil([&] { return header->pauseButton()->isEnabled(); }));
    ASSERT_TRUE(clickOn(header->pauseButton()));
    ASSERT_TRUE(serveUntil([&] { return store.isPaused() && header->resumeButton()->isVisible(); })) << store.phase();
    EXPECT_EQ(header->phaseLabel()->text(), "Paused");
    auto* details = workspace->findChild<QLabel*>("recording-session-status-text");
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(serveUntil([&] { return details->text() == "Recording paused"; }));
    screenshot("new-recording-paused.png");
    ASSERT_TRUE(clickOn(header->resumeButton()));
    ASSERT_TRUE(serveUntil([&] { return !store.isPaused() && header->pauseButton()->isVisible(); })) << store.phase();
    // Every track of the new capture epoch delivers before the stop.
    ASSERT_TRUE(serveUntil([&] { return store.phase() == "Recording"; })) << store.phase();
    ASSERT_TRUE(serveUntil([&] { return header->stopButton()->isEnabled(); }));
    ASSERT_TRUE(clickOn(header->stopButton()));
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); }, std::chrono::seconds(60))) << store.phase();
    const Meeting finished = Archive::read(meeting);
    EXPECT_EQ(finished.state, SessionState::finalized) << readFile(meeting / "manifest.json");
    EXPECT_FALSE(finished.segments.empty());
    // The recorder selected the new meeting when it started, so the window
    // now shows it; New Recording brings a fresh setup page back.
    ASSERT_TRUE(serveUntil([&] { return store.selection() == finished.id(); }));
    ASSERT_TRUE(newRecording());
    EXPECT_FALSE(shownWidget<RecordingSetupView>("recording-setup")->problem());
    screenshot("new-recording-after-stop.png");
}

} // namespace
} // namespace mirvak::test
