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
#include "bench/MeetingWindowDesktop.h"
#include "tests/support/app/MeetTabBrowser.h"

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

// The bus, the launcher, the meeting window of about 300 nodes (the frame,
// its panes and controls, and the chat) and the Meet tab, set up once for
// every benchmark.
class Desktop {
public:
    static Desktop& shared() {
        static Desktop desktop;
        return desktop;
    }

    test::MeetingWindowDesktop window{"mirvak-native-bench", {"joined", "rows 290"}};
    std::shared_ptr<AccessibilityThread>& thread = window.thread;
    std::shared_ptr<AtspiDesktop>& atspi = window.atspi;
    std::int32_t& processID = window.processID;
    bool& ready = window.ready;
    std::int32_t browserID = 0;
    bool browserReady = false;

    // The Meet limits, with a budget of its own.
    NativeWindowWalkResult walk(const AccessibilityElementRef& element, double budget) {
        std::promise<NativeWindowWalkResult> walked;
        thread->post([&] { walked.set_value(AccessibilityWindowWalk::walkAXTree(element, 2500, 3000, budget)); });
        return walked.get_future().get();
    }

    AccessibilityElementRef windowOfProcess(std::int32_t process) { return window.windowOfProcess(process); }

private:
    Desktop() {
        if (!ready) {
            return;
        }
        test::MeetTabBrowser::Options meet;
        meet.profile = window.home / "chromium";
        meet.environment = ChildProcess::currentEnvironment();
        // With the browser's own panes, about 2,500 nodes.
        meet.participants = 380;
        meet.state = "joined";
        browser_ = std::make_unique<test::MeetTabBrowser>(meet);
        browserID = browser_->processID();
        // The page is on the bus once its document tells the address; its
        // participants once a whole walk finds them all.
        for (int attempt = 0; attempt < 300 && !browserReady; ++attempt) {
            const AccessibilityElementRef tab = windowOfProcess(browserID);
            browserReady = tab != nullptr && walk(tab, 100.0).controls.size() > 700;
            if (!browserReady) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }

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
