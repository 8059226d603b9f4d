// The setup coordinator with the desktop's own permission checker: the
// test X server with a real window of another process, the test sound
// server with its "test_mic", and a private bus with a fake accessibility
// launcher. Settings programs are scripts on PATH that record how
// they were started.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/FakeAccessibilityLauncher.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/PrivateBus.h"
#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

// Wires a real coordinator to a private bus and a settings program found through PATH. A test
// first sets up the launcher with serve() and, where settings matter, PATH; then it builds the
// coordinator with make(), drives it with refresh() or request(), and reads its state and the
// recorded diagnostics.
class SetupOnTheDesktop : public testing::Test {
protected:
    // `switchable` decides whether the accessibility switch can be written. With false a request
    // can't turn it on, which leads the coordinator to the settings program instead.
    void serve(bool switchable) {
        test::FakeAccessibilityLauncher::Options options;
        options.access = switchable ? test::FakeAccessibilityLauncher::Switch::writable
                                    : test::FakeAccessibilityLauncher::Switch::readOnly;
        launcher = std::make_unique<test::FakeAccessibilityLauncher>(bus, options);
        ASSERT_TRUE(launcher->registered());
    }

    // The only settings program on PATH: a script that records its
    // argument.
    fs::path installSettingsProgram() {
        const fs::path programs = folder.path() / "bin";
        fs::create_directories(programs);
        const fs::path program = programs / "gnome-control-center";
        // The argument goes to a ".part" file that is then renamed, so a test that sees `opened`
        // exist never reads it half written. mv is named by its full path because PATH won't lead
        // to it; printf is built into the shell.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part'\n/bin/mv '"
                               << opened.string() << ".part' '" << opened.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        // Replaces PATH instead of extending it, so a settings program installed on the machine
        // can't be found in place of the script.
        environment.set("PATH", programs.string());
        return program;
    }

    std::unique_ptr<OnboardingCoordinator> make() {
        SystemSetupPermissions::Options options;
        // The address is copied into the closure, so the status is asked of the private bus and
        // not of the session the tests run in, and the closure needs no reference to the fixture.
        options.accessibility = [address = bus.address()] { return AccessibilityBusStatus::enabled(address); };
        auto permissions = std::make_shared<SystemSetupPermissions>(bus.connect("application"), std::move(options));
        OnboardingConfiguration configuration;
        configuration.transcription = false;
        // The configuration callback does nothing and the browser lookup finds no connection,
        // hence browserConnected=false in the expected access line.
        auto coordinator = std::make_unique<OnboardingCoordinator>(
            std::move(permissions), configuration, false, [](const OnboardingConfiguration&) {},
            [](const std::string&) -> std::optional<BrowserConnection> { return std::nullopt; });
        // Set after construction, so `events` holds what is reported from here on. The closure
        // points at the fixture, so the coordinator must not outlive it; the tests keep it in a
        // local variable.
        coordinator->diagnostic = [this](const std::string& kind, const std::string& detail) {
            events.emplace_back(kind, detail);
        };
        return coordinator;
    }

    // Turns the asynchronous refresh into a blocking one by processing events until the completion
    // has run, so the caller can read the new state right away.
    static void refresh(OnboardingCoordinator& coordinator) {
        bool done = false;
        coordinator.refresh([&done] { done = true; });
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    }
    static void request(OnboardingCoordinator& coordinator, SetupPermission permission, bool guided) {
        bool done = false;
        coordinator.request(permission, guided, [&done] { done = true; });
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    }
    // Both strings must match in full; a detail that merely contains the expected text doesn't
    // count.
    bool wrote(const std::string& kind, const std::string& detail) const {
        return std::find(events.begin(), events.end(), std::make_pair(kind, detail)) != events.end();
    }

    // Declared before `launcher`, which is built on it: members are destroyed in reverse order, so
    // the launcher goes first.
    test::PrivateBus bus{false};
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    // Initialized from `folder`, which therefore has to be declared above it.
    const fs::path opened = folder.path() / "opened";
    std::unique_ptr<test::FakeAccessibilityLauncher> launcher;
    std::vector<std::pair<std::string, std::string>> events;
};

TEST_F(SetupOnTheDesktop, TheDesktopsAnswersBecomeTheAccessFlags) {
    serve(true);
    test::TestWindow::Options options;
    options.width = 320;
    options.height = 240;
    options.frameRate = 5;
    // Has to be on the display before the refresh, which takes the list of windows searched below.
    test::TestWindow window(options);
    auto coordinator = make();
    refresh(*coordinator);

    EXPECT_TRUE(coordinator->access().screenCapture());
    EXPECT_TRUE(coordinator->access().sourcesVerified());
    const auto& windows = coordinator->windows();
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(),
                            [&](const WindowChoice& choice) { return choice.id == window.windowID(); }));
    EXPECT_EQ(coordinator->microphoneStatus(), 3);
    EXPECT_TRUE(coordinator->access().microphoneAuthorized());
    EXPECT_EQ(coordinator->systemMicrophoneID(), "test_mic");
    // Stops the test on an empty selection, as the next line indexes the first entry.
    ASSERT_EQ(coordinator->selectedMicrophone().size(), 1u);
    EXPECT_EQ(coordinator->selectedMicrophone()[0].id, "test_mic");
    EXPECT_TRUE(coordinator->access().selectedMicrophoneAvailable);
    EXPECT_FALSE(coordinator->access().accessibility()) << "the switch is off";
    EXPECT_TRUE(wrote("setup_access", "screen=true; sources=true; microphone=true; inputAvailable=true; "
                                      "accessibility=false; browserConnected=false; complete=false"));
}

TEST_F(SetupOnTheDesktop, RequestingAccessibilityTurnsTheDesktopsSwitchOn) {
    serve(true);
    // Installed although it shouldn't be used: were the settings opened after all, the script
    // would leave the `opened` file as evidence.
    installSettingsProgram();
    auto coordinator = make();
    request(*coordinator, SetupPermission::accessibility, false);
    EXPECT_TRUE(launcher->enabled());
    EXPECT_TRUE(coordinator->access().accessibility());
    EXPECT_TRUE(wrote("setup_request", "accessibility"));
    EXPECT_FALSE(fs::exists(opened)) << "no settings needed";
}

TEST_F(SetupOnTheDesktop, ALauncherThatRefusesTheSwitchOpensTheAccessibilitySettings) {
    serve(false);
    installSettingsProgram();
    auto coordinator = make();
    request(*coordinator, SetupPermission::accessibility, true);
    // The script is a process of its own and may still be running when the request completes, so
    // its file is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return fs::exists(opened); }));
    std::string argument;
    std::getline(std::ifstream(opened), argument);
    EXPECT_EQ(argument, "universal-access");
    EXPECT_TRUE(coordinator->guideOpenedSettings());
    EXPECT_EQ(coordinator->guidedPermission(), SetupPermission::accessibility);
    EXPECT_FALSE(coordinator->access().accessibility());
    EXPECT_TRUE(wrote("setup_settings_opened", "accessibility"));
    // Access is still off, but opening the settings counts as a way forward and leaves no problem
    // to show.
    EXPECT_EQ(coordinator->problem(), std::nullopt);
}

TEST_F(SetupOnTheDesktop, WithoutASettingsProgramTheProblemSaysWhereToLook) {
    serve(false);
    // An existing but empty folder, not an unset PATH, for which a program search may fall back on
    // the system's default folders.
    fs::create_directories(folder.path() / "empty");
    environment.set("PATH", (folder.path() / "empty").string());
    auto coordinator = make();
    request(*coordinator, SetupPermission::accessibility, true);
    EXPECT_FALSE(coordinator->guideOpenedSettings());
    // The problem is optional, so this comparison also fails when none was set.
    EXPECT_EQ(coordinator->problem(),
              "Your desktop\u2019s settings could not open. Open them from the system menu, then choose Accessibility.");
    EXPECT_TRUE(wrote("setup_settings_failed", "accessibility"));
}

} // namespace
} // namespace mirvak
