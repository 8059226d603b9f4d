#pragma once

// The application object in this process over a library that is ready at
// once, recording with the real capture worker, for the tests that record
// through the application as a user does.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestWindow.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

namespace mirvak::test {

// A library that is ready at once.
class ReadyLibrary : public RecordingLibraryPreparing {
public:
    explicit ReadyLibrary(std::filesystem::path root) : root_(std::move(root)) {}
    std::future<std::filesystem::path> prepare() override {
        std::promise<std::filesystem::path> ready;
        ready.set_value(root_);
        return ready.get_future();
    }

private:
    std::filesystem::path root_;
};

inline bool serveUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The application object over a library that is ready at once, recording
// with the real capture worker; no tray.
inline MirvakApp::Options applicationOptions(const TemporaryFolder& folder, const std::filesystem::path& library,
                                             const std::shared_ptr<UserDefaults>& defaults) {
    MirvakApp::Options options;
    options.defaults = defaults;
    options.preparation = std::make_shared<ReadyLibrary>(library);
    options.makeStore = [&folder, defaults](const std::filesystem::path& root) {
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

// Setup completed, the window with its sound chosen for recording.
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
