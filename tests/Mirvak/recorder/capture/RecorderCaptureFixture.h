#pragma once

// What the recorder's capture tests share: a store over a fresh library
// whose setup is complete, recording a real window of the test display
// that plays a tone, with the real capture worker; the recorder's journal
// as parsed lines; and the console harness as a child process.

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/RecorderConsole.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestWindow.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {

inline std::vector<nlohmann::json> jsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream input(file);
    for (std::string line; std::getline(input, line);) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

// The recorder's journal entries of one kind in a meeting folder.
inline std::vector<nlohmann::json> recorderEntries(const std::filesystem::path& folder, const std::string& kind) {
    std::vector<nlohmann::json> result;
    for (auto& entry : jsonLines(folder / "recorder-events.jsonl")) {
        if (entry.at("kind") == kind) {
            result.push_back(entry);
        }
    }
    return result;
}

// Serves the event loop until `done`, within a generous bound (a fault,
// not a speed claim).
inline bool serveUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class RecorderCaptureFixture : public testing::Test {
protected:
    // The sounding window the recording captures.
    void showWindow(int width, int height, int toneFrequency = 440) {
        TestWindow::Options options;
        options.width = width;
        options.height = height;
        options.frameRate = 15;
        options.toneFrequency = toneFrequency;
        window = std::make_unique<TestWindow>(options);
    }
    // A store over a fresh library with the real worker; `makeCatalog`
    // stands in for the catalog service when given.
    void makeStore(std::function<std::shared_ptr<CatalogService>(const Archive&)> makeCatalog = {}) {
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        environment.applicationSupportRoot = folder.path() / "support";
        environment.workerExecutable = MIRVAK_EXECUTABLE;
        if (makeCatalog) {
            environment.makeCatalogService = std::move(makeCatalog);
        }
        std::filesystem::create_directories(library());
        store = std::make_unique<RecorderStore>(Archive(library()), environment);
    }
    // Completes the setup and chooses the window with video and its
    // application's audio.
    void chooseWindow() {
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.completed = true;
        EXPECT_TRUE(useSavedSetup(store->onboarding(), setup));
        RecordingOptions recording;
        recording.video = true;
        recording.applicationAudio = true;
        store->setRecordingOptions(recording);
        store->setWindows({WindowChoice{window->windowID(), "Sounding window", "ffplay"}});
        store->setWindowID(window->windowID());
    }

    std::filesystem::path library() const { return folder.path() / "Library"; }
    std::string problemText() const { return store->problem() ? store->problem()->message : std::string(); }

    // Starts and waits until the worker reports every source healthy.
    std::filesystem::path startRecording() {
        store->startRecording(false, std::nullopt, false);
        EXPECT_FALSE(store->problem()) << problemText();
        EXPECT_TRUE(serveUntil([&] { return store->phase() == "Recording"; })) << store->phase();
        return store->activeDirectory().value_or(std::filesystem::path());
    }

    TemporaryFolder folder;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<RecorderStore> store;
};

} // namespace mirvak::test
