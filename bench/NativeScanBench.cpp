// The accessibility side of native meeting detection on the test display:
// the walk of a meeting application's window of about 300 accessible nodes
// (tests/helpers/fake-meeting-window with a long chat), read through the
// real AT-SPI stack, and one scan of the native meeting observer over it.
// Run on a display with the helper's build beside it:
//   DISPLAY=:N build/bench/NativeScanBench
// It starts a private session bus (whose accessibility launcher keeps its
// settings and socket in a folder of its own) and the window itself.
#include "Mirvak/detection/AccessibilityMeetingObserver.h"
#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/detection/AtspiDesktop.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "bench/MeetingWindowDesktop.h"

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

// The bus, the launcher and the window with about 300 nodes: the frame,
// its panes and controls, and the chat.
test::MeetingWindowDesktop& desktopOfBench() {
    static test::MeetingWindowDesktop desktop("mirvak-native-bench", {"joined", "rows 290"});
    return desktop;
}

// One walk of the window with the desktop application's limits.
void BM_WalkOfAMeetingWindow(benchmark::State& state) {
    test::MeetingWindowDesktop& desktop = desktopOfBench();
    if (!desktop.ready) {
        state.SkipWithError("the meeting window is not on the accessibility bus");
        return;
    }
    const AccessibilityElementRef window = desktop.windowOfProcess();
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

// One whole scan of the observer: applications, window list, the walk,
// classification and the diagnostic line.
void BM_ObserverScan(benchmark::State& state) {
    test::MeetingWindowDesktop& desktop = desktopOfBench();
    if (!desktop.ready) {
        state.SkipWithError("the meeting window is not on the accessibility bus");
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
