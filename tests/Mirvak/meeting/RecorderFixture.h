#pragma once

#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace mirvak::test {

// An idle recorder over an empty library, with its defaults in a file of
// the test's own and no access to the desktop's capture or microphones.
class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "Library");
        RecorderEnvironment environment;
        environment.defaults = defaults;
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    }
    std::string storedDefaults() const {
        std::ifstream stream(defaults->file());
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::unique_ptr<RecorderStore> store;
};

} // namespace mirvak::test
