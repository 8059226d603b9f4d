#pragma once

// The accessibility bus of a desktop for one test: a private session bus
// that starts the real accessibility bus launcher on demand, with its
// switch turned on, and a meeting application's window
// (tests/helpers/fake-meeting-window) on the test display whose controls
// are on that bus. The launcher keeps its settings in the test's own home.
// libatspi keeps process-wide state, so each test runs in a process of its
// own (as CTest runs them).
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/app/FakeMeetingWindow.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/PrivateBus.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {

class AccessibilityBusFixture : public testing::Test {
protected:
    AccessibilityBusFixture() {
        for (const auto& [name, relative] : std::map<std::string, std::string>{
                 {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"}, {"XDG_CACHE_HOME", ".cache"}}) {
            environment.set(name, (home.path() / relative).string());
        }
        environment.set("HOME", home.path().string());
        // The launcher puts the accessibility bus's socket there: one per
        // test, as tests run side by side on one display.
        std::filesystem::create_directory(home.path() / "run");
        std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
        environment.set("XDG_RUNTIME_DIR", (home.path() / "run").string());
        bus = std::make_unique<PrivateBus>(true);
        environment.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
        setSwitch(true);
        // The launcher's bus, named outright for libatspi in this process,
        // which would otherwise take the address another test's launcher
        // left on the display's root window.
        accessibilityAddress = launcherAddress();
        environment.set("AT_SPI_BUS_ADDRESS", accessibilityAddress);
    }

    // The launcher's bus, started by this call where none runs; empty when
    // the launcher does not answer.
    std::string launcherAddress() {
        const std::string answer = call({"--method", "org.a11y.Bus.GetAddress"});
        const auto open = answer.find('\'');
        const auto close = answer.rfind('\'');
        return open != std::string::npos && close > open ? answer.substr(open + 1, close - open - 1) : std::string();
    }

    // Ends the launcher's bus daemon at once, as in a crash; the launcher
    // ends with it, and the next call for the bus starts a new launcher
    // with a new bus. False when the daemon was not found.
    bool killAccessibilityBus() {
        ChildProcess::Options options;
        options.executable = "gdbus";
        options.arguments = {"call", "--address", accessibilityAddress, "--dest", "org.freedesktop.DBus",
                             "--object-path", "/org/freedesktop/DBus", "--method",
                             "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.DBus"};
        options.standardError = ChildProcess::Stream::null;
        // "(uint32 1234,)"
        const std::string answer = ChildProcess::run(options).standardOutput;
        const auto digits = answer.find_first_of("0123456789", answer.find(' '));
        if (digits == std::string::npos) {
            return false;
        }
        const pid_t daemon = static_cast<pid_t>(std::stol(answer.substr(digits)));
        return daemon > 0 && ::kill(daemon, SIGKILL) == 0;
    }

    // The accessibility switch the desktop's settings flip.
    void setSwitch(bool enabled) {
        call({"--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
              enabled ? "<true>" : "<false>"});
    }

    // Qt 6.4 reaches the accessibility bus through the session bus only
    // when neither AT_SPI_BUS_ADDRESS nor the display's AT_SPI_BUS
    // property names one: with either it connects but never registers.
    std::map<std::string, std::string> childEnvironment() const {
        auto result = ChildProcess::currentEnvironment();
        result.erase("QT_QPA_PLATFORM");
        result.erase("AT_SPI_BUS_ADDRESS");
        result["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        return result;
    }
    static void forgetDisplayAccessibilityBus() {
        ChildProcess::Options options;
        options.executable = "xprop";
        options.arguments = {"-root", "-remove", "AT_SPI_BUS"};
        options.standardError = ChildProcess::Stream::null;
        ChildProcess::run(options);
    }

    std::unique_ptr<FakeMeetingWindow> openMeetingWindow(std::vector<std::string> arguments = {}) {
        forgetDisplayAccessibilityBus();
        auto window = std::make_unique<FakeMeetingWindow>(childEnvironment(), std::move(arguments));
        EXPECT_TRUE(window->ready());
        return window;
    }

    // Waits until `holds`, within a generous bound: windows, the window
    // manager and the accessibility bus all answer on their own time.
    static bool eventually(const std::function<bool()>& holds, std::chrono::seconds bound = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    TemporaryFolder home;
    ScopedEnvironment environment;
    std::unique_ptr<PrivateBus> bus;
    std::string accessibilityAddress;

private:
    std::string call(std::vector<std::string> method) {
        ChildProcess::Options options;
        options.executable = "gdbus";
        options.arguments = {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus"};
        options.arguments.insert(options.arguments.end(), method.begin(), method.end());
        options.standardError = ChildProcess::Stream::null;
        return ChildProcess::run(options).standardOutput;
    }
};

} // namespace mirvak::test
