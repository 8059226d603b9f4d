#pragma once

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedSetupPermissions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace mirvak::test {

// Detection whose occurrence the test sets and which counts the user's
// resumes instead of acting on them.
class ScriptedDetection : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    const std::optional<DetectionOccurrence>& active() const override { return scriptedActive; }
    void userResumed() override { ++resumes; }

    std::optional<DetectionOccurrence> scriptedActive;
    int resumes = 0;
};

// A real recorder over a library in a temporary folder whose capture worker
// is tests/helpers/fake-capture-worker (told what to do through
// MIRVAK_FAKE_WORKER), on a desktop that lists `offeredWindows`, grants
// window capture and has one microphone; the recording setup is finished
// and the stored options record the window's picture and sound.
class RecordingStoreFixture : public testing::Test {
protected:
    RecordingStoreFixture();
    ~RecordingStoreFixture() override;

    std::filesystem::path library() const { return folder.path() / "Library"; }
    RecorderStore& store() { return *store_; }
    // Serves queued calls until `done` holds or `bound` has passed.
    static bool serveUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20));
    // The listing of the desktop's windows hands its answer back only when
    // released.
    void holdWindowLists() { holding = true; }
    void releaseWindowLists();

    TemporaryFolder folder;
    ScopedEnvironment variables;
    std::shared_ptr<UserDefaults> defaults;
    std::vector<WindowChoice> offeredWindows{{4242, "Weekly sync", "Zoom"}, {77, "Inbox", "Thunderbird"}};
    bool holding = false;
    // Detection's clock, and the coordinator the recorder made.
    double detectionClock = 1000;
    std::shared_ptr<ScriptedDetection> detection;
    std::vector<ScreenSourceProbe::Completion> heldLists;
    std::shared_ptr<ScriptedSetupPermissions> permissions;

private:
    std::unique_ptr<RecorderStore> store_;
};

} // namespace mirvak::test
