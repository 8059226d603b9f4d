// A window chosen to record that closes before the recording starts: chosen
// from a listing of the desktop other than New Recording's own (as the
// setup's test chooses one), closed on the test X server, then the New
// Recording screen and the recording hot key, pressed with xdotool. The
// application object runs in this process with the real capture worker.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/platform/WindowCapture.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingSetupView.h"
#include "Mirvak/recording/SystemWindowPickerSource.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/FakeNotificationService.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/PrivateBus.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stop_token>
#include <variant>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The meeting folders of the library: every folder holding a manifest.
std::vector<fs::path> meetings(const fs::path& library) {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::recursive_directory_iterator(library)) {
        if (entry.path().filename() == "manifest.json") {
            folders.push_back(entry.path().parent_path());
        }
    }
    return folders;
}

bool onTheDesktop(std::uint32_t windowID) {
    try {
        const std::vector<CapturableWindow> windows = WindowCapture::clientWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const CapturableWindow& window) { return window.windowID == windowID; });
    } catch (const std::exception&) {
        return true;
    }
}

// The application on the test display, its setup finished without a
// microphone, the desktop's windows verified; `window` chosen as the
// setup's test chooses one, from a listing of the desktop's windows of its
// own, then closed.
class ClosedWindow {
public:
    // `notificationBus`: where the desktop's notification service is asked.
    explicit ClosedWindow(std::optional<QDBusConnection> notificationBus = std::nullopt)
        : app_(withNotificationBus(home_.applicationOptions(), std::move(notificationBus))) {}

    bool start() {
        window_ = launchOnScreen(app_);
        if (!window_) {
            return false;
        }
        RecorderStore& recorder = store();
        OnboardingConfiguration setup = recorder.onboarding().configuration();
        setup.completed = true;
        setup.requirements.includeMicrophone = false;
        EXPECT_TRUE(useSavedSetup(recorder.onboarding(), setup));
        RecordingOptions options;
        options.video = true;
        options.applicationAudio = true;
        // Permitted, while processing is off as it is by default.
        options.transcription = true;
        recorder.setRecordingOptions(options);
        recorder.onboarding().updateAccess();
        if (!serveUntil([&] {
                const SetupAccess& access = recorder.onboarding().access();
                return access.screenCapture() && access.sourcesVerified() && !recorder.onboarding().isBusy();
            })) {
            ADD_FAILURE() << "the setup never verified the desktop's windows";
            return false;
        }
        // The setup's picker lists the desktop; the window is chosen from
        // that listing.
        const std::uint32_t id = home_.meetingWindow.windowID();
        auto picker = std::make_shared<SystemWindowPickerSource>();
        std::optional<WindowChoice> listed;
        std::stop_source stop;
        const auto look = [&] {
            picker->windows(stop.get_token(), [&](WindowPickerSource::Listing listing) {
                if (auto* items = std::get_if<std::vector<WindowPickerItem>>(&listing)) {
                    for (const WindowPickerItem& item : *items) {
                        if (item.window.id == id) {
                            listed = item.window;
                        }
                    }
                }
            });
        };
        look();
        if (!serveUntil([&] { return listed.has_value(); }, std::chrono::seconds(20))) {
            ADD_FAILURE() << "the meeting window was never listed";
            return false;
        }
        recorder.setWindows({*listed});
        recorder.setWindowID(id);
        home_.meetingWindow.close();
        if (!serveUntil([&] { return !onTheDesktop(id); })) {
            ADD_FAILURE() << "the meeting window never closed";
            return false;
        }
        return true;
    }

    RecorderStore& store() { return *app_.startup().store(); }
    MainWindow& window() { return *window_; }
    MirvakApp& app() { return app_; }
    std::vector<fs::path> meetingFolders() const { return meetings(home_.library); }

private:
    static MirvakApp::Options withNotificationBus(MirvakApp::Options options,
                                                  std::optional<QDBusConnection> bus) {
        options.delegate.notificationBus = std::move(bus);
        return options;
    }

    RecordingHome home_{587};
    MirvakApp app_;
    MainWindow* window_ = nullptr;
};

// The window closed while no screen of New Recording was showing: once it
// shows, its card no longer offers the window.
TEST(ClosedWindowHotkey, AWindowChosenInAnotherListingIsForgottenOnceItClosed) {
    ClosedWindow closed;
    ASSERT_TRUE(closed.start());
    RecorderStore& store = closed.store();
    ASSERT_TRUE(store.windowID().has_value());
    // The meetings were in front: New Recording never showed while the
    // window was there.
    ASSERT_TRUE(store.archivePresented());
    store.showNewRecording();
    RecordingSetupView* setup = nullptr;
    ASSERT_TRUE(serveUntil([&] { return (setup = shownWidget<RecordingSetupView>("recording-setup")) != nullptr; }));
    EXPECT_TRUE(serveUntil([&] { return !store.windowID().has_value(); }, std::chrono::seconds(20)))
        << "the card still offers a window that closed";
    EXPECT_TRUE(serveUntil([&] { return setup->windowChoice()->accessibleName() == "Choose a window"; }));
    EXPECT_TRUE(serveUntil([&] { return setup->statusLabel()->text() == "Choose a window"; }))
        << setup->statusLabel()->text().toStdString();
    screenshot("closed-window-forgotten.png");

    // Transcription is permitted but processing is off: the note leads to
    // the Processing settings.
    QWidget* processing = nullptr;
    ASSERT_TRUE(serveUntil(
        [&] { return (processing = shownWidget<QWidget>("recording-options-processing-settings")) != nullptr; }));
    ASSERT_TRUE(clickOn(processing));
    EXPECT_TRUE(serveUntil([&] { return shownWidget<QWidget>("pane-Processing") != nullptr; }))
        << "Settings → Processing did not open";
    screenshot("new-recording-processing-settings.png");
}

// The hot key while the main window shows: the window is looked for before
// a meeting is made, and the refusal is shown there, on the New Recording
// screen where another window is chosen.
TEST(ClosedWindowHotkey, TheRecordingKeyRefusesAClosedWindowInTheShownWindow) {
    ClosedWindow closed;
    ASSERT_TRUE(closed.start());
    RecorderStore& store = closed.store();
    ASSERT_TRUE(store.windowID().has_value());

    ASSERT_TRUE(pressKeys("super+shift+r"));
    ASSERT_TRUE(serveUntil([&] { return store.problem().has_value(); })) << store.phase();
    EXPECT_EQ(store.problem()->title, "Can’t Start Recording");
    EXPECT_EQ(store.problem()->message, RecorderStore::closedWindowRefusal);
    EXPECT_FALSE(store.isRecording());
    EXPECT_TRUE(closed.meetingFolders().empty()) << "a meeting was made for a window that is gone";
    EXPECT_FALSE(store.windowID().has_value());
    EXPECT_FALSE(store.archivePresented());
    EXPECT_TRUE(serveUntil([&] { return closed.window().windowTitle() == "New Recording"; }))
        << closed.window().windowTitle().toStdString();
    serveUntil([] { return false; }, std::chrono::seconds(1));
    screenshot("closed-window-hotkey-refused.png");
}

// The hot key while no window of Mirvak is shown: the desktop's
// notification says why, and still no meeting is made.
TEST(ClosedWindowHotkey, TheRecordingKeyRefusesAClosedWindowByANotificationWhenHidden) {
    PrivateBus bus(false);
    ASSERT_FALSE(bus.address().empty());
    QDBusConnection connection = bus.connect("notification-service");
    FakeNotificationService service({"body"});
    ASSERT_TRUE(connection.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(
        connection.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));

    ClosedWindow closed(bus.connect("application"));
    ASSERT_TRUE(closed.start());
    RecorderStore& store = closed.store();
    closed.window().hide();
    ASSERT_TRUE(serveUntil([&] { return !closed.window().isVisible(); }));

    ASSERT_TRUE(pressKeys("super+shift+r"));
    std::vector<NotifyCall> calls;
    ASSERT_TRUE(serveUntil([&] {
        calls = service.calls();
        return !calls.empty();
    })) << "no notification";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title.toStdString(), "Can’t Start Recording");
    EXPECT_EQ(calls[0].body.toStdString(), RecorderStore::closedWindowRefusal);
    EXPECT_FALSE(store.isRecording());
    EXPECT_TRUE(closed.meetingFolders().empty());
    EXPECT_FALSE(store.windowID().has_value());
    EXPECT_FALSE(closed.window().isVisible()) << "the notification tells; the window stays away";
    connection.unregisterObject("/org/freedesktop/Notifications");
}

} // namespace
} // namespace mirvak::test
