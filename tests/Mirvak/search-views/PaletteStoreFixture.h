#pragma once

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirvak::test {

// Detection that counts the user's resumes instead of acting on them.
class CountingDetection : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    void userResumed() override { ++resumes; }
    int resumes = 0;
};

// A library in a temporary folder, a settings file, and a real recorder over
// them whose probes answer "no access" without asking the desktop.
class PaletteStoreFixture : public testing::Test {
protected:
    PaletteStoreFixture();
    ~PaletteStoreFixture() override;

    // The fixed "now" the tests' meetings are dated from: Tue 2024-03-05
    // 10:15:07 UTC.
    static constexpr double base = 1709633707;

    std::filesystem::path libraryRoot() const { return folder.path() / "Library"; }
    // A finished meeting starting `startOffset` seconds after `base`.
    std::filesystem::path addMeeting(const std::string& title, double startOffset = 0,
                                     const std::function<void(Meeting&)>& edit = {});
    // A store over the library once its first listing has landed.
    std::unique_ptr<RecorderStore> makeStore();
    // Reloads the store's listing and waits for it.
    static void reload(RecorderStore& store);
    static bool serveUntil(const std::function<bool()>& done);

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<CountingDetection> detection; // the recorder's
};

} // namespace mirvak::test
