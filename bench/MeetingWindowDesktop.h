#pragma once

// A meeting application's window for the accessibility benchmarks: a
// private session bus (whose accessibility launcher keeps its settings and
// socket in a folder of its own), the tests' meeting window on the display
// (tests/helpers/fake-meeting-window) and the accessibility thread of this
// process reading that bus. Run on a display with the helper's build
// beside the benchmarks.
#include "Mirvak/detection/AtspiDesktop.h"
#include "Mirvak/platform/AccessibilityThread.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/qt/PrivateBus.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {

class MeetingWindowDesktop {
public:
    std::shared_ptr<AccessibilityThread> thread;
    std::shared_ptr<AtspiDesktop> atspi;
    std::int32_t processID = 0;
    bool ready = false;
    // The private home of the bus and of anything else the bench starts.
    std::filesystem::path home;

    // Sends `commands` to the window once it is shown, each answered
    // before the next.
    MeetingWindowDesktop(const std::string& name, const std::vector<std::string>& commands) {
        std::string pattern = "/tmp/" + name + ".XXXXXX";
        char* folder = pattern.data();
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        home = folder;
        std::filesystem::create_directories(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        ::setenv("HOME", folder, 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
        bus_ = std::make_unique<test::PrivateBus>(true);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        const std::string address = gdbus({"--method", "org.a11y.Bus.GetAddress"});
        gdbus({"--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"});
        const auto open = address.find('\'');
        const auto close = address.rfind('\'');
        if (open == std::string::npos || close <= open) {
            return;
        }
        // Qt 6.4 registers its windows only when it finds the bus through
        // the session bus; libatspi here is told the address.
        ChildProcess::Options xprop;
        xprop.executable = "xprop";
        xprop.arguments = {"-root", "-remove", "AT_SPI_BUS"};
        ChildProcess::run(xprop);
        auto environment = ChildProcess::currentEnvironment();
        environment.erase("QT_QPA_PLATFORM");
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        ::setenv("AT_SPI_BUS_ADDRESS", address.substr(open + 1, close - open - 1).c_str(), 1);

        ChildProcess::Options window;
        window.executable = std::filesystem::path(MIRVAK_BENCH_EXECUTABLE).parent_path().parent_path() / "tests" /
                            "fake-meeting-window" / "zoom";
        window.environment = std::move(environment);
        window.standardInput = ChildProcess::Stream::pipe;
        window.standardError = ChildProcess::Stream::null;
        window_ = std::make_unique<ChildProcess>(window);
        if (window_->readLine() != std::optional<std::string>("ready")) {
            return;
        }
        for (const std::string& command : commands) {
            window_->writeToStandardInput(command + "\n");
            window_->readLine();
        }
        processID = static_cast<std::int32_t>(window_->pid());
        thread = AccessibilityThread::shared();
        atspi = std::make_shared<AtspiDesktop>(thread);
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            ready = windowOfProcess() != nullptr;
            if (!ready) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }

public:
    // The helper's first window; on the calling thread through the
    // accessibility thread.
    AccessibilityElementRef windowOfProcess() { return windowOfProcess(processID); }

    // Another process's first window on the same bus.
    AccessibilityElementRef windowOfProcess(std::int32_t process) {
        std::promise<AccessibilityElementRef> answer;
        thread->post([&] {
            for (const auto& application : atspi->applications()) {
                if (application.processID != process) {
                    continue;
                }
                const auto windows = application.element->attribute("AXWindows");
                if (windows.value && std::holds_alternative<std::vector<AccessibilityElementRef>>(*windows.value)) {
                    const auto& list = std::get<std::vector<AccessibilityElementRef>>(*windows.value);
                    if (!list.empty()) {
                        answer.set_value(list.front());
                        return;
                    }
                }
            }
            answer.set_value(nullptr);
        });
        return answer.get_future().get();
    }

private:
    std::string gdbus(std::vector<std::string> method) {
        ChildProcess::Options options;
        options.executable = "gdbus";
        options.arguments = {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus"};
        options.arguments.insert(options.arguments.end(), method.begin(), method.end());
        options.standardError = ChildProcess::Stream::null;
        return ChildProcess::run(options).standardOutput;
    }

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<ChildProcess> window_;
};

} // namespace mirvak::test
