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

class ReadyLibrary : public RecordingLibraryPreparing {
public:
    explicit ReadyLibrary(fs::path root) : root_(std::move(root)) {}
    std::future<fs::path> prepare() override {
        std::promise<fs::path> ready;
        ready.set_value(root_);
        return ready.get_future();
    }

private:
    fs::path root_;
};

bool serveUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

QWidget* assistantWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "live-assistant-window") {
            return widget;
        }
    }
    return nullptr;
}

void press(const std::string& keys) {
    ChildProcess::Options options;
    options.executable = "xdotool";
    options.arguments = {"key", "--clearmodifiers", keys};
    ASSERT_TRUE(ChildProcess::run(options).status.succeeded()) << keys;
}

MirvakApp::Options applicationOptions(const TemporaryFolder& folder, const fs::path& library,
                                      const std::shared_ptr<UserDefaults>& defaults) {
    MirvakApp::Options options;
    options.defaults = defaults;
    options.preparation = std::make_shared<ReadyLibrary>(library);
    options.makeStore = [&folder, defaults](const fs::path& root) {
        RecorderEnvironment environment;
        environment.defaults = defaults;
        environment.applicationSupportRoot = folder.path() / "support";
        environment.workerExecutable = MIRVAK_EXECUTABLE;
        return std::make_unique<RecorderStore>(Archive(root), environment);
    };
    options.trayAvailable = false;
    options.scheme = Theme::Scheme::light;
    options.increasedContrast = false;
    return options;
}

void chooseWindow(RecorderStore& store, const TestWindow& window) {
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

    MirvakApp app(applicationOptions(folder, library, defaults));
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

    press("ctrl+alt+a");
    ASSERT_TRUE(serveUntil([&] {
        QWidget* shown = assistantWindow();
        return shown != nullptr && shown->isVisible();
    }));
    ASSERT_TRUE(serveUntil([&] { return assistantWindow()->isActiveWindow(); }));
    EXPECT_EQ(assistantWindow()->windowTitle(), "Ask About This Call");

    press("ctrl+alt+a");
    ASSERT_TRUE(serveUntil([&] { return !assistantWindow()->isVisible(); }));

    // The tray's "Ask About This Call…" brings the same window back.
    app.delegate().showLiveAssistant();
    ASSERT_TRUE(serveUntil([&] { return assistantWindow()->isVisible(); }));

    store.stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
}

} // namespace
} // namespace mirvak::test
