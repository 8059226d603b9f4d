// The recorder's archive list at library scale: 1,000 meetings with 20
// segments each.
//
//   build/bench/RecorderBench [--benchmark_filter=…]
//
// The library is generated once per run in a temporary folder (set
// MIRVAK_BENCH_FOLDER to place it elsewhere) and removed at the end.
// Figures of interest: a reload without recovery (the GUI thread reads and
// lists every manifest; the goal is well under 200 ms) and a construction,
// whose first load also passes every folder through recovery.
#include "bench/support/BenchLibrary.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirvak {
namespace {

constexpr int kMeetings = 1'000;
constexpr int kSegmentsPerMeeting = 20;

bench::BenchLibrary& library() {
    static bench::BenchLibrary shared(
        {.keptName = {}, .temporaryPrefix = "mirvak-recorder-bench", .reusable = false},
        [](const std::filesystem::path& root) {
            const Archive archive(root);
            for (int m = 0; m < kMeetings; ++m) {
                archive.create(bench::finishedThreeSourceMeeting("Meeting " + std::to_string(m),
                                                                 Date{1'700'000'000.0 + m * 3600.0},
                                                                 kSegmentsPerMeeting));
            }
        });
    return shared;
}

// The listing lands on the GUI thread as a queued call: the benchmark
// serves an event loop of its own.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "RecorderBench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the waiters of the GUI-thread continuations outlive
    // every benchmark.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void BM_Reload(benchmark::State& state) {
    application();
    RecorderStore store(Archive(library().root()), library().environment());
    serveUntil([&] { return store.archiveLoaded(); });
    for (auto _ : state) {
        bool landed = false;
        store.reloadArchive(false, [&] { landed = true; });
        serveUntil([&] { return landed; });
        benchmark::DoNotOptimize(store.entries().size());
    }
    state.counters["meetings"] = static_cast<double>(store.entries().size());
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ConstructionWithRecovery(benchmark::State& state) {
    application();
    for (auto _ : state) {
        RecorderStore store(Archive(library().root()), library().environment());
        serveUntil([&] { return store.archiveLoaded(); });
        benchmark::DoNotOptimize(store.entries().size());
    }
}
BENCHMARK(BM_ConstructionWithRecovery)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace mirvak
