// The setup's permissions against real children for the screen grant and
// a fake accessibility-bus launcher on a private bus, served from a thread
// of its own, as the desktop's launcher is another process.
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SilentBus.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/FakeAccessibilityLauncher.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrivateBus;
using test::processEventsUntil;
using test::TemporaryFolder;

class SystemSetupPermissionsTest : public testing::Test {
protected:
    void serve(bool enabled) {
        test::FakeAccessibilityLauncher::Options options;
        options.enabled = enabled;
        launcher = std::make_unique<test::FakeAccessibilityLauncher>(bus, options);
        ASSERT_TRUE(launcher->registered());
    }
    SystemSetupPermissions::Options options() {
        SystemSetupPermissions::Options result;
        result.inProcessScreenCheck = [] { return true; };
        result.soundServer = [] { return DesktopAccess{}; };
        result.accessibility = [address = bus.address()] { return AccessibilityBusStatus::enabled(address); };
        return result;
    }
    // An executable script with this body.
    fs::path script(const std::string& name, const std::string& body) {
        const fs::path path = folder.path() / name;
        std::ofstream(path) << "#!/bin/sh\n"
                            << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    static void wait(const std::function<void(std::function<void()>)>& start) {
        bool done = false;
        start([&] { done = true; });
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
    }

    PrivateBus bus{false};
    TemporaryFolder folder;
    std::unique_ptr<test::FakeAccessibilityLauncher> launcher;
};

TEST_F(SystemSetupPermissionsTest, PermissionsAreStoredByTheirExactRawValue) {
    // raw text | permission it decodes to
    const struct {
        std::string raw;
        std::optional<SetupPermission> permission;
    } cases[] = {
        {"screen", SetupPermission::screen},
        {"microphone", SetupPermission::microphone},
        {"accessibility", SetupPermission::accessibility},
        {"Screen", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(SystemSetupPermissions::fromRawValue(row.raw), row.permission);
        if (row.permission) {
            EXPECT_EQ(SystemSetupPermissions::rawValue(*row.permission), row.raw);
        }
    }
}

TEST_F(SystemSetupPermissionsTest, TheChildDecidesTheScreenGrantAndAnUnknownAnswerFallsBackToThisProcess) {
    // name | child program ("" none) | in-process answer | observed grant
    const struct {
        const char* name;
        std::string body;
        bool inProcess;
        bool expected;
    } cases[] = {
        {"no executable: in-process grants", "", true, true},
        {"no executable: in-process refuses", "", false, false},
        {"exit 0 grants although in-process refuses", "exit 0", false, true},
        {"exit 1 refuses although in-process grants", "exit 1", true, false},
        {"another status: in-process decides", "exit 3", true, true},
        {"killed by a signal: in-process decides", "kill -9 $$", false, false},
        {"never ends: in-process decides", "exec sleep 600", true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto chosen = options();
        chosen.inProcessScreenCheck = [answer = row.inProcess] { return answer; };
        chosen.childBound = std::chrono::milliseconds(300);
        if (!row.body.empty()) {
            chosen.executable = script("child" + std::to_string(&row - cases), row.body);
        }
        SystemSetupPermissions permissions(bus.connect("application"), chosen);
        EXPECT_FALSE(permissions.observedScreenGrant().has_value());
        wait([&](auto done) { permissions.refreshScreenAccess(done); });
        EXPECT_EQ(permissions.observedScreenGrant(), row.expected);
    }
}

TEST_F(SystemSetupPermissionsTest, TheScreenChildGetsExactlyTheCheckArgument) {
    const fs::path marker = folder.path() / "arguments";
    auto chosen = options();
    chosen.executable = script("child", "echo \"$#:$1\" > '" + marker.string() + "'; exit 1");
    SystemSetupPermissions permissions(bus.connect("application"), chosen);
    wait([&](auto done) { permissions.request(SetupPermission::screen, done); });
    std::string line;
    std::getline(std::ifstream(marker), line);
    EXPECT_EQ(line, "1:--check-screen-permission");
    EXPECT_EQ(permissions.observedScreenGrant(), false);
}

TEST_F(SystemSetupPermissionsTest, AccessibilityIsTrustedOnlyWhenTheBusAnswersAndIsEnabled) {
    {
        SCOPED_TRACE("no launcher on the bus");
        SystemSetupPermissions permissions(bus.connect("application"), options());
        wait([&](auto done) { permissions.refreshScreenAccess(done); });
        EXPECT_FALSE(permissions.accessibilityTrusted());
        // A request without a launcher still ends.
        wait([&](auto done) { permissions.request(SetupPermission::accessibility, done); });
        EXPECT_FALSE(permissions.accessibilityTrusted());
    }
    serve(false);
    SystemSetupPermissions permissions(bus.connect("application"), options());
    wait([&](auto done) { permissions.refreshScreenAccess(done); });
    EXPECT_FALSE(permissions.accessibilityTrusted()) << "the switch is off";
    launcher->enabled() = true;
    EXPECT_FALSE(permissions.accessibilityTrusted()) << "reads answer from the last measurement";
    launcher->enabled() = false;
    wait([&](auto done) { permissions.request(SetupPermission::accessibility, done); });
    EXPECT_TRUE(launcher->enabled()) << "the request turns the desktop's switch on";
    EXPECT_TRUE(permissions.accessibilityTrusted());
}

TEST_F(SystemSetupPermissionsTest, MeasuringNeverWaitsForTheLauncherOnTheGuiThread) {
    // The launcher answers only after the measurement has returned: a
    // checker that waited for it here would give up before the answer.
    test::FakeAccessibilityLauncher::Options held;
    held.enabled = true;
    held.held = true;
    test::FakeAccessibilityLauncher slowLauncher(bus, held);
    ASSERT_TRUE(slowLauncher.registered());

    SystemSetupPermissions permissions(bus.connect("application"), options());
    bool done = false;
    permissions.refreshScreenAccess([&done] { done = true; });
    EXPECT_FALSE(done);
    slowLauncher.release();
    EXPECT_TRUE(processEventsUntil([&done] { return done; }));
    EXPECT_TRUE(permissions.accessibilityTrusted());
}

TEST_F(SystemSetupPermissionsTest, MicrophonesComeFromTheSoundServer) {
    auto chosen = options();
    chosen.soundServer = [] {
        DesktopAccess access;
        access.soundServer = true;
        access.microphones = {MicrophoneDevice{"usb-mic", "USB Microphone"}, MicrophoneDevice{"test_mic", "Test"}};
        access.defaultMicrophoneID = "test_mic";
        return access;
    };
    SystemSetupPermissions permissions(bus.connect("application"), chosen);
    EXPECT_EQ(permissions.microphoneStatus(), 2) << "nothing measured yet";
    wait([&](auto done) { permissions.refreshScreenAccess(done); });
    EXPECT_EQ(permissions.microphoneStatus(), 3);
    EXPECT_EQ(permissions.availableMicrophones(),
              (std::vector<MicrophoneChoice>{{"usb-mic", "USB Microphone"}, {"test_mic", "Test"}}));
    EXPECT_EQ(permissions.systemMicrophoneID(), "test_mic");
    // The microphone request asks nothing and ends.
    wait([&](auto done) { permissions.request(SetupPermission::microphone, done); });

    SystemSetupPermissions silent(bus.connect("application"), options());
    wait([&](auto done) { silent.refreshScreenAccess(done); });
    EXPECT_EQ(silent.microphoneStatus(), 2);
    EXPECT_TRUE(silent.availableMicrophones().empty());
    EXPECT_EQ(silent.systemMicrophoneID(), std::nullopt);
}

TEST_F(SystemSetupPermissionsTest, EachPermissionOpensItsOwnPanelAndTheScreenHasNone) {
    // permission | panel opened (none: nothing is started)
    const struct {
        SetupPermission permission;
        std::optional<DesktopSettings::Panel> panel;
    } cases[] = {
        {SetupPermission::microphone, DesktopSettings::Panel::sound},
        {SetupPermission::accessibility, DesktopSettings::Panel::accessibility},
        {SetupPermission::screen, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(SystemSetupPermissions::rawValue(row.permission));
        std::vector<DesktopSettings::Panel> opened;
        auto chosen = options();
        chosen.openPanel = [&](DesktopSettings::Panel panel) {
            opened.push_back(panel);
            return true;
        };
        SystemSetupPermissions permissions(bus.connect("application"), chosen);
        EXPECT_EQ(permissions.openSettings(row.permission), row.panel.has_value());
        EXPECT_EQ(opened, row.panel ? std::vector{*row.panel} : std::vector<DesktopSettings::Panel>());
    }
}

TEST_F(SystemSetupPermissionsTest, AHangingListingTimesOutThenRefusesUntilTheServerAnswers) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> listings{0};
    auto chosen = options();
    chosen.sourcesTimeout = std::chrono::milliseconds(100);
    chosen.lister = [&] {
        std::unique_lock lock(mutex);
        if (++listings == 1) {
            released.wait(lock, [&] { return release; });
        }
        CapturableWindow window;
        window.windowID = 7;
        window.processID = 1;
        window.width = 640;
        window.height = 480;
        window.title = "Weekly sync";
        window.applicationClass = "zoom";
        return std::vector{window};
    };
    SystemSetupPermissions permissions(bus.connect("application"), chosen);

    auto request = [&] {
        std::optional<ScreenSourceProbe::Result> result;
        permissions.probeScreenSources([&](ScreenSourceProbe::Result answer) { result = std::move(answer); });
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        return std::move(*result);
    };
    auto failure = [](const ScreenSourceProbe::Result& result) -> std::string {
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(result));
        } catch (const std::exception& error) {
            return error.what();
        }
    };

    EXPECT_EQ(failure(request()), ScreenSourceProbe::timedOutMessage);
    EXPECT_TRUE(permissions.sourcesPending());
    EXPECT_EQ(failure(request()), ScreenSourceProbe::stillCheckingMessage);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(processEventsUntil([&] { return !permissions.sourcesPending(); }));
    const auto answer = request();
    ASSERT_TRUE(std::holds_alternative<std::vector<WindowChoice>>(answer));
    EXPECT_EQ(std::get<std::vector<WindowChoice>>(answer), (std::vector<WindowChoice>{{7, "Weekly sync", "zoom"}}));
    EXPECT_EQ(listings, 2);
}

// How the bus is looked for, each step within its bound: the launcher's
// address, and whether a bus lets a client in.
class AccessibilityBusLookup : public testing::Test {
protected:
    void serve(bool held) {
        test::FakeAccessibilityLauncher::Options options;
        options.held = held;
        launcher = std::make_unique<test::FakeAccessibilityLauncher>(bus, options);
        ASSERT_TRUE(launcher->registered());
    }

    test::PrivateBus bus{false};
    std::unique_ptr<test::FakeAccessibilityLauncher> launcher;
    test::SilentBus silent;
};

TEST_F(AccessibilityBusLookup, TheLauncherIsAskedWithinTheBound) {
    ASSERT_FALSE(silent.address().empty());
    // the session bus | its launcher (none, answering, held) | the address
    // it answers
    enum class Launcher { none,
                          answering,
                          held };
    const struct {
        const char* name;
        bool silentBus;
        Launcher launcher;
        std::optional<std::string> address;
    } cases[] = {
        {"a launcher that answers", false, Launcher::answering, "unix:path=/nonexistent/a11y"},
        {"no launcher on the bus", false, Launcher::none, std::nullopt},
        {"a launcher that never answers", false, Launcher::held, std::nullopt},
        {"a session bus that never answers", true, Launcher::none, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        launcher.reset();
        if (row.launcher != Launcher::none) {
            serve(row.launcher == Launcher::held);
        }
        const std::string session = row.silentBus ? silent.address() : bus.address();
        EXPECT_EQ(AccessibilityBusStatus::launcherAddress(session, 2s), row.address);
        // The switch is read only from a launcher that answers (this one's
        // is off).
        EXPECT_FALSE(AccessibilityBusStatus::enabled(session, 2s));
    }
}

TEST_F(AccessibilityBusLookup, ABusAnswersWhenItLetsAClientIn) {
    EXPECT_TRUE(AccessibilityBusStatus::answers(bus.address(), 2s));
    EXPECT_FALSE(AccessibilityBusStatus::answers(silent.address(), 2s)) << "the silent bus";
    EXPECT_FALSE(AccessibilityBusStatus::answers("unix:path=/nonexistent/bus", 2s));
}

TEST_F(AccessibilityBusLookup, TheVariableNamesTheBusBeforeAnythingElse) {
    test::ScopedEnvironment environment;
    environment.set("AT_SPI_BUS_ADDRESS", silent.address());
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    serve(false);
    EXPECT_EQ(AccessibilityBusStatus::address(2s), silent.address());
}

// What the look for the bus reports, in the places it is looked for: a
// silent bus, anywhere, is told from no bus at all.
TEST_F(AccessibilityBusLookup, ReachTellsASilentBusFromNone) {
    test::PrivateBus accessibilityBus{false};
    ASSERT_FALSE(silent.address().empty());
    ASSERT_FALSE(accessibilityBus.address().empty());
    using Reach = AccessibilityBusStatus::Reach;
    // name | AT_SPI_BUS_ADDRESS (none: unset) | the launcher (none, answering, held) and the address it answers |
    // what the look finds
    enum class Launcher { none, answering, held };
    const struct {
        const char* name;
        std::optional<std::string> variable;
        Launcher launcher;
        std::string address;
        Reach expected;
    } cases[] = {
        {"silentBusInTheVariable", silent.address(), Launcher::none, "", Reach::silent},
        {"answeringBusInTheVariable", accessibilityBus.address(), Launcher::none, "", Reach::answers},
        {"noBusWhereTheVariableSays", "unix:path=/nonexistent/bus", Launcher::none, "", Reach::silent},
        {"noLauncher", std::nullopt, Launcher::none, "", Reach::absent},
        {"launcherNamesASilentBus", std::nullopt, Launcher::answering, silent.address(), Reach::silent},
        {"launcherNamesAnAnsweringBus", std::nullopt, Launcher::answering, accessibilityBus.address(),
         Reach::answers},
        {"launcherNamesNoBus", std::nullopt, Launcher::answering, "", Reach::absent},
        {"launcherThatNeverAnswers", std::nullopt, Launcher::held, accessibilityBus.address(), Reach::silent},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::ScopedEnvironment environment;
        environment.unset("DISPLAY");
        environment.unset("AT_SPI_DISPLAY");
        environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
        if (row.variable) {
            environment.set("AT_SPI_BUS_ADDRESS", *row.variable);
        } else {
            environment.unset("AT_SPI_BUS_ADDRESS");
        }
        launcher.reset();
        if (row.launcher != Launcher::none) {
            test::FakeAccessibilityLauncher::Options options;
            options.held = row.launcher == Launcher::held;
            options.address = row.address;
            launcher = std::make_unique<test::FakeAccessibilityLauncher>(bus, options);
            ASSERT_TRUE(launcher->registered());
        }
        EXPECT_EQ(AccessibilityBusStatus::reach(1s), row.expected);
    }
}

} // namespace
} // namespace mirvak
