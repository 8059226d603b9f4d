// The catalog service's meeting query over a large library.
//
//   build/bench/MeetingQueryBench
//
// A generated library of 2,000 finished meetings, one transcript revision
// of 20 utterances each and a summary folder in every other one. "Blank"
// lists every meeting (no catalog); "Title" matches a word of some titles
// and searches the catalog, which is refreshed first (up to date after the
// first iteration); "Range" keeps one day of the library. Peak RSS is the
// process's high-water mark after the benchmark.

#include "Mirvak/catalog/service/CatalogService.h"
#include "bench/GeneratedMeetingLibrary.h"
#include "bench/support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mirvak;

namespace {

constexpr int meetingCount = 2000;
const Date firstStart = mirvak::bench::generatedLibraryFirstStart;

// Made once per process: the library and its catalog.
const fs::path& library() {
    static const fs::path root = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("mirvak-bench-" + std::to_string(::getpid()) + "-query") / "Library";
        fs::remove_all(folder.parent_path());
        mirvak::bench::generateMeetingLibrary(folder, meetingCount);
        return folder;
    }();
    return root;
}

void query(benchmark::State& state, const std::string& text, std::optional<Date> from, std::optional<Date> through) {
    CatalogService service{Archive(library())};
    std::size_t found = 0;
    for (auto _ : state) {
        found = service.meetings(text, from, through).get().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["meetings"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}

void BM_MeetingQueryBlank(benchmark::State& state) {
    query(state, "", std::nullopt, std::nullopt);
}

void BM_MeetingQueryTitle(benchmark::State& state) {
    query(state, "budget", std::nullopt, std::nullopt);
}

void BM_MeetingQueryRange(benchmark::State& state) {
    query(state, "", Date{firstStart.secondsSince1970 + 100 * 3600.0}, Date{firstStart.secondsSince1970 + 123 * 3600.0});
}

} // namespace

BENCHMARK(BM_MeetingQueryBlank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingQueryTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingQueryRange)->Unit(benchmark::kMillisecond);
