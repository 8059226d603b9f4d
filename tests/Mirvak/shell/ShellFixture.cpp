#include "tests/Mirvak/shell/ShellFixture.h"

#include "Mirvak/platform/DesktopAccess.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QCoreApplication>

#include <chrono>

namespace mirvak::test {

ShellFixture::ShellFixture() : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {
    // The shell's tests meet the application as a returning user: setup
    // was finished, so the launch presents the main window.
    seedCompletedSetup(folder.path() / "defaults.json");
}

std::filesystem::path ShellFixture::addMeeting(const std::string& title, double startOffset) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.startedAt = Date{1709633707 + startOffset};
    meeting.state = SessionState::finalized;
    std::filesystem::create_directories(libraryRoot());
    return Archive(libraryRoot()).create(meeting);
}

RecorderEnvironment ShellFixture::environment() {
    RecorderEnvironment environment;
    environment.makeCloudUploads = test::memoryCloudBackup();
    environment.defaults = defaults;
    environment.uptime = [] { return 1234.5; };
    environment.applicationSupportRoot = folder.path() / "support";
    environment.captureAccessCheck = [] { return false; };
    environment.microphoneAuthorized = [] { return false; };
    environment.makePermissions = [this] {
        permissions = std::make_shared<ScriptedSetupPermissions>();
        permissions->refreshed = [this] { ++accessProbes; };
        return permissions;
    };
    return environment;
}

std::unique_ptr<RecorderStore> ShellFixture::makeStore(const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    auto store = std::make_unique<RecorderStore>(Archive(root), environment());
    // The library is listed off the GUI thread; the tests start from the
    // listed rows, as a window does once they land.
    EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    return store;
}

bool ShellFixture::processEventsUntil(const std::function<bool()>& done) {
    return test::processEventsUntil(done, std::chrono::seconds(20));
}

} // namespace mirvak::test
