// The accessibility side of native meeting detection on the test display:
// the walk of a meeting application's window of about 300 accessible nodes
// (tests/helpers/fake-meeting-window with a long chat) and of a Google Meet
// call of about 2,500 nodes in chromium (the tests' Meet page with a long
// list of participants), read through the real AT-SPI stack, and one scan
// of the native meeting observer over both. Run on a display with the
// helper's build beside it:
//   DISPLAY=:N build/bench/NativeScanBench
// It starts a private session bus (whose accessibility launcher keeps its
// settings and socket in a folder of its own), the window and chromium.
#include "Mirvak/detection/AccessibilityMeetingObserver.h"
#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/detection/AtspiDesktop.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/app/MeetTabBrowser.h"
#include "tests/support/qt/PrivateBus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The bus, the launcher and the window, set up once for every benchmark.
class Desktop {
public:
    static Desktop& shared() {
        static Desktop desktop;
        return desktop;
    }

    std::shared_ptr<AccessibilityThread> thread;
    std::shared_ptr<AtspiDesktop> atspi;
    std::int32_t processID = 0;
    std::int32_t browserID = 0;
    bool ready = false;
    bool browserReady = false;

private:
    Desktop() {
        char folder[] = "/tmp/mirvak-native-bench.XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        const fs::path home = folder;
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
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
        window.executable = fs::path(MIRVAK_BENCH_EXECUTABLE).parent_path().parent_path() / "tests" /
                            "fake-meeting-window" / "zoom";
        window.environment = std::move(environment);
        window.standardInput = ChildProcess::Stream::pipe;
        window.standardError = ChildProcess::Stream::null;
        window_ = std::make_unique<ChildProcess>(window);
        if (window_->readLine() != std::optional<std::string>("ready")) {
            return;
        }
        // About 300 nodes: the frame, its panes and controls, and the chat.
        window_->writeToStandardInput("joined\nrows 290\n");
        window_->readLine();
        window_->readLine();
        processID = static_cast<std::int32_t>(window_->pid());

        test::MeetTabBrowser::Options meet;
        meet.profile = home / "chromium";
        meet.environment = ChildProcess::currentEnvironment();
        // With the browser's own panes, about 2,500 nodes.
        meet.participants = 380;
        meet.state = "joined";
        browser_ = std::make_unique<test::MeetTabBrowser>(meet);
        browserID = browser_->processID();

        thread = AccessibilityThread::shared();
        atspi = std::make_shared<AtspiDesktop>(thread);
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            ready = windowOfProcess(processID) != nullptr;
            if (!ready) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        // The page is on the bus once its document tells the address; its
        // participants once a whole walk finds them all.
        for (int attempt = 0; attempt < 300 && !browserReady; ++attempt) {
            const AccessibilityElementRef window = windowOfProcess(browserID);
            browserReady = window != nullptr && walk(window, 100.0).controls.size() > 700;
            if (!browserReady) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }

public:
    // The Meet limits, with a budget of its own.
    NativeWindowWalkResult walk(const AccessibilityElementRef& window, double budget) {
        std::promise<NativeWindowWalkResult> walked;
        thread->post([&] { walked.set_value(AccessibilityWindowWalk::walkAXTree(window, 2500, 3000, budget)); });
        return walked.get_future().get();
    }

    // The process's first window; on the calling thread through the
    // accessibility thread.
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

    std::unique_ptr<test::PrivateBus> bus_;
    std::unique_ptr<ChildProcess> window_;
    std::unique_ptr<test::MeetTabBrowser> browser_;
};

// One walk of the window with the desktop application's limits.
void BM_WalkOfAMeetingWindow(benchmark::State& state) {
    Desktop& desktop = Desktop::shared();
    if (!desktop.ready) {
        state.SkipWithError("the meeting window is not on the accessibility bus");
        return;
    }
    const AccessibilityElementRef window = desktop.windowOfProcess(desktop.processID);
    std::int64_t nodes = 0;
    for (auto _ : state) {
        std::promise<NativeWindowWalkResult> walked;
        desktop.thread->post([&] { walked.set_value(AccessibilityWindowWalk::walkAXTree(window, 1000, 1200, 0.35)); });
        const NativeWindowWalkResult result = walked.get_future().get();
        nodes += result.visitedNodes;
        state.counters["visitedNodes"] = static_cast<double>(result.visitedNodes);
        state.counters["complete"] = result.complete ? 1 : 0;
    }
    state.counters["nodesPerSecond"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkOfAMeetingWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// One walk of the Meet tab's window: with the observer's limits (2,500
// nodes, 3,000 queued, 0.6 s), and whole, with time enough to see every
// node, which is the figure to hold against the 300 ms goal.
void BM_WalkOfAMeetTab(benchmark::State& state) {
    Desktop& desktop = Desktop::shared();
    if (!desktop.browserReady) {
        state.SkipWithError("the Meet tab is not on the accessibility bus");
        return;
    }
    const double budget = state.range(0) == 0 ? 0.6 : 100.0;
    const AccessibilityElementRef window = desktop.windowOfProcess(desktop.browserID);
    std::int64_t nodes = 0;
    for (auto _ : state) {
        const NativeWindowWalkResult result = desktop.walk(window, budget);
        nodes += result.visitedNodes;
        state.counters["visitedNodes"] = static_cast<double>(result.visitedNodes);
        state.counters["controls"] = static_cast<double>(result.controls.size());
        state.counters["complete"] = result.complete ? 1 : 0;
    }
    state.counters["nodesPerSecond"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkOfAMeetTab)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// One whole scan of the observer over the meeting window and the Meet tab:
// applications, window list, both walks, classification and the
// diagnostic line.
void BM_ObserverScan(benchmark::State& state) {
    Desktop& desktop = Desktop::shared();
    if (!desktop.ready || !desktop.browserReady) {
        state.SkipWithError("the meeting window or the Meet tab is not on the accessibility bus");
        return;
    }
    std::mutex mutex;
    std::condition_variable scanned;
    std::size_t scans = 0;
    NativeMeetingObserver::Callbacks callbacks;
    callbacks.evidence = [](MeetingEvidence) {};
    callbacks.status = [](std::string) {};
    callbacks.diagnostic = [&](std::string) {
        std::lock_guard lock(mutex);
        ++scans;
        scanned.notify_all();
    };
    AccessibilityMeetingObserver::Options options;
    options.thread = desktop.thread;
    options.desktop = desktop.atspi;
    auto observer = AccessibilityMeetingObserver::make(std::move(callbacks), options);
    observer->start();
    {
        std::unique_lock lock(mutex);
        scanned.wait(lock, [&] { return scans >= 1; });
    }
    for (auto _ : state) {
        std::size_t before = 0;
        {
            std::lock_guard lock(mutex);
            before = scans;
        }
        // The debounce is part of a requested scan; measure the scan alone.
        const auto start = std::chrono::steady_clock::now();
        observer->refresh();
        std::unique_lock lock(mutex);
        scanned.wait(lock, [&] { return scans > before; });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                               AccessibilityMeetingObserver::debounce.count() / 1000.0;
        state.SetIterationTime(std::max(0.0, seconds));
    }
    observer->stop();
    observer->flush();
}
BENCHMARK(BM_ObserverScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
} // namespace mirvak
