#pragma once

// The application started inside the test process on the test X server
// (scripts/test starts Xvfb with a window manager), its windows found and
// its controls clicked with xdotool where the X server has them, as a user
// would. Header only: it drives the shell's application object, which only
// the shell's tests link.
//
// A test makes a fresh home (a TemporaryFolder with the library, the
// defaults file and the application-support folder inside), fills
// MirvakApp::Options with `ReadyLibrary` as the preparation, and calls
// `launchOnScreen`.
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ReadyLibrary.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/ScreenClicks.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace mirvak::test {

// Serves the event loop until `done` holds; false when `bound` passed first
// (generous: a loaded test machine may take long to start a recording).
inline bool serveUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    return processEventsUntil(done, bound);
}

// The first shown widget of that type and object name in a shown window.
template <class Widget = QWidget>
Widget* shownWidget(const char* objectName) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        for (Widget* widget : top->findChildren<Widget*>(objectName)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
    }
    return nullptr;
}

// The first shown widget of that type whose accessible name (or, for a
// button without one, its text) is `name`, in a shown window: what a
// screen reader would announce, so that tests find controls as a user does.
template <class Widget = QWidget>
Widget* shownByAccessibleName(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        for (Widget* widget : top->findChildren<Widget*>()) {
            QString announced = widget->accessibleName();
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && announced.isEmpty()) {
                announced = button->text();
            }
            if (announced == name && widget->isVisible()) {
                return widget;
            }
        }
    }
    return nullptr;
}

inline bool clickByAccessibleName(const QString& name) { return clickOn(shownByAccessibleName(name)); }

// Saves the X server's whole screen as a test artifact, once every shown
// window has painted and the server has drawn it.
inline void screenshot(const std::string& name) {
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            widget->repaint();
        }
    }
    QGuiApplication::sync();
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-loglevel", "error", "-y", "-f", "x11grab", "-i", std::getenv("DISPLAY"),
                         "-frames:v", "1", testArtifact(name).string()};
    EXPECT_TRUE(ChildProcess::run(options).status.succeeded()) << name;
}

// Launches the application and serves its event loop until its recorder
// and first main window exist; that window is moved to the screen's
// corner and given the focus (the window manager may pass over one
// request while it is busy mapping the window, so it is asked again).
// None when that did not happen in time.
inline MainWindow* launchOnScreen(MirvakApp& app, std::chrono::seconds bound = std::chrono::seconds(60)) {
    app.launch();
    if (!serveUntil([&] { return app.startup().store() != nullptr; }, bound)) {
        return nullptr;
    }
    // A fresh home presents setup alone; put off, as "Not Now" does, it
    // hands over to the main window.
    if (app.startup().store()->onboarding().isPresented()) {
        app.startup().store()->onboarding().dismiss();
    }
    // The one shown: a main window closed at the launch may not be gone yet.
    MainWindow* window = nullptr;
    if (!serveUntil(
            [&] {
                for (MainWindow* candidate : app.mainWindows()) {
                    if (candidate->isVisible()) {
                        window = candidate;
                    }
                }
                return window != nullptr;
            },
            bound)) {
        return nullptr;
    }
    window->move(0, 0);
    if (!serveUntil(
            [&] {
                if (!window->isActiveWindow()) {
                    window->activateWindow();
                }
                return window->isActiveWindow();
            },
            bound)) {
        return nullptr;
    }
    return window;
}

#ifdef MIRVAK_EXECUTABLE
// The application object on a fresh home inside `folder`: its library at
// `library`, ready at once, its defaults and application support there too,
// recording with the real capture worker; no tray, the light scheme.
// `adjust` changes the recorder's environment before the store is made.
inline MirvakApp::Options recordingApplicationOptions(const TemporaryFolder& folder,
                                                      const std::filesystem::path& library,
                                                      const std::shared_ptr<UserDefaults>& defaults,
                                                      std::function<void(RecorderEnvironment&)> adjust = {}) {
    MirvakApp::Options options;
    options.defaults = defaults;
    options.preparation = std::make_shared<ReadyLibrary>(library);
    options.makeStore = [&folder, defaults, adjust](const std::filesystem::path& root) {
        RecorderEnvironment environment;
        environment.makeCloudUploads = test::memoryCloudBackup();
        environment.defaults = defaults;
        environment.applicationSupportRoot = folder.path() / "support";
        environment.workerExecutable = MIRVAK_EXECUTABLE;
        if (adjust) {
            adjust(environment);
        }
        return std::make_unique<RecorderStore>(Archive(root), environment);
    };
    options.trayAvailable = false;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    return options;
}

// A fresh home to record in: its library folder and defaults, and a small
// meeting window (480×270 at 15 fps) sounding a tone of `toneFrequency` Hz
// for the recording to capture. Tests give different tones, so that a
// recording that caught another test's window would sound wrong.
struct RecordingHome {
    explicit RecordingHome(double toneFrequency) : meetingWindow(windowOptions(toneFrequency)) {
        std::filesystem::create_directories(library);
    }

    MirvakApp::Options applicationOptions(std::function<void(RecorderEnvironment&)> adjust = {}) const {
        return recordingApplicationOptions(folder, library, defaults, std::move(adjust));
    }

    TemporaryFolder folder;
    std::filesystem::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    TestWindow meetingWindow;

private:
    static TestWindow::Options windowOptions(double toneFrequency) {
        TestWindow::Options options;
        options.width = 480;
        options.height = 270;
        options.frameRate = 15;
        options.toneFrequency = toneFrequency;
        return options;
    }
};
#endif

// The recorder's environment on a fresh home inside `folder`: cloud
// backup in memory, no screen or microphone access.
inline RecorderEnvironment libraryRecorderEnvironment(const TemporaryFolder& folder,
                                                      const std::shared_ptr<UserDefaults>& defaults) {
    RecorderEnvironment environment;
    environment.makeCloudUploads = test::memoryCloudBackup();
    environment.defaults = defaults;
    environment.applicationSupportRoot = folder.path() / "support";
    environment.captureAccessCheck = [] { return false; };
    environment.microphoneAuthorized = [] { return false; };
    return environment;
}

// The application object on a fresh home inside `folder` over a library
// to browse and review, ready at once: no screen or microphone access, so
// nothing is captured; no tray, the light scheme. `loginItem` may be null.
inline MirvakApp::Options libraryApplicationOptions(const TemporaryFolder& folder,
                                                    const std::filesystem::path& library,
                                                    const std::shared_ptr<UserDefaults>& defaults,
                                                    std::shared_ptr<LoginItemController> loginItem = nullptr) {
    MirvakApp::Options options;
    options.defaults = defaults;
    options.preparation = std::make_shared<ReadyLibrary>(library);
    options.makeStore = [&folder, defaults, loginItem](const std::filesystem::path& root) {
        return std::make_unique<RecorderStore>(Archive(root), libraryRecorderEnvironment(folder, defaults), nullptr,
                                               loginItem);
    };
    options.trayAvailable = false;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    return options;
}

// Setup completed, the test window with its sound chosen for recording.
inline void chooseWindow(RecorderStore& store, const TestWindow& window) {
    OnboardingConfiguration setup = store.onboarding().configuration();
    setup.completed = true;
    EXPECT_TRUE(useSavedSetup(store.onboarding(), setup));
    RecordingOptions recording;
    recording.video = true;
    recording.applicationAudio = true;
    store.setRecordingOptions(recording);
    store.setWindows({WindowChoice{window.windowID(), "Sounding window", "ffplay"}});
    store.setWindowID(window.windowID());
}

} // namespace mirvak::test
