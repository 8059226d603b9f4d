#pragma once

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedSetupPermissions.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace mirvak::test {

// A preparation that answers only when released, and counts its runs.
class GatedPreparation : public RecordingLibraryPreparing {
public:
    explicit GatedPreparation(std::filesystem::path root) : root_(std::move(root)) {}
    std::future<std::filesystem::path> prepare() override {
        ++runs;
        return released_.get_future();
    }
    void release() { released_.set_value(root_); }
    void fail(std::exception_ptr error) { released_.set_exception(std::move(error)); }
    int runs = 0;

private:
    std::filesystem::path root_;
    std::promise<std::filesystem::path> released_;
};

// A library, a settings file and a recorder over them in one temporary
// folder; the recorder's probes answer "no access" without asking the
// desktop.
class ShellFixture : public testing::Test {
protected:
    ShellFixture();
    std::filesystem::path libraryRoot() const { return folder.path() / "Library"; }
    std::filesystem::path addMeeting(const std::string& title, double startOffset = 0);
    RecorderEnvironment environment();
    std::unique_ptr<RecorderStore> makeStore(const std::filesystem::path& root);
    std::unique_ptr<RecorderStore> makeStore() { return makeStore(libraryRoot()); }

public:
    // Serves queued calls until `done` holds; false when it never did
    // within a generous bound (a fault, not a speed claim).
    static bool processEventsUntil(const std::function<bool()>& done);

protected:
    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    int accessProbes = 0; // how often the recorder measured the desktop
    // The setup's permission checker of the last store made.
    std::shared_ptr<ScriptedSetupPermissions> permissions;
};

} // namespace mirvak::test
