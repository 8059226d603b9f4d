// The meeting intents' lookups over a generated 10,000-meeting library.
//
//   build/bench/MeetingIntentsBench
//
// "Blank" lists every finished meeting (the suggestions' read); "Text"
// matches a title word and searches the catalog, which is up to date after
// the first iteration; "ThreeIds" resolves three identifiers, which reads
// the whole list as the query does. "IntentProcess" runs `Mirvak intent
// meetings --id` with the three ids over the same library, as a script
// would: its time less "ThreeIds" is the process's own overhead, and
// "IntentProcessStart" is that overhead alone (a refused command line). Peak RSS
// is this process's high-water mark (the child's is not included).

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/recording/automation/MeetingEntityQuery.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "bench/GeneratedMeetingLibrary.h"
#include "bench/support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mirvak;

namespace {

constexpr int meetingCount = 10'000;

// A home whose default library (~/Videos/Mirvak) is the generated one, so
// that the intent process reads it; made once per process.
struct BenchHome {
    fs::path home;
    fs::path library;
    std::vector<std::string> ids;
};

const BenchHome& benchHome() {
    static const BenchHome made = [] {
        BenchHome value;
        value.home = fs::temp_directory_path() / ("mirvak-bench-" + std::to_string(::getpid()) + "-intents");
        fs::remove_all(value.home);
        value.library = value.home / "Videos" / "Mirvak";
        value.ids = mirvak::bench::generateMeetingLibrary(value.library, meetingCount);
        return value;
    }();
    // Ten thousand meeting folders are not left in the temporary folder.
    static const bool removedAtExit = [] {
        return std::atexit([] {
            std::error_code ignored;
            fs::remove_all(benchHome().home, ignored);
        }) == 0;
    }();
    (void)removedAtExit;
    return made;
}

std::vector<std::string> threeIDs() {
    const auto& ids = benchHome().ids;
    return {ids[ids.size() / 3], ids.front(), ids.back()};
}

void BM_IntentsBlank(benchmark::State& state) {
    CatalogService catalog{Archive(benchHome().library)};
    std::size_t found = 0;
    for (auto _ : state) {
        found = catalog.meetings("", std::nullopt, std::nullopt).get().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["meetings"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}

void BM_IntentsText(benchmark::State& state) {
    CatalogService catalog{Archive(benchHome().library)};
    // Brought up to date once, as a library the application keeps indexed.
    catalog.meetings("budget", std::nullopt, std::nullopt).get();
    std::size_t found = 0;
    for (auto _ : state) {
        found = MeetingEntityQuery(catalog).entitiesMatching("budget").size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["meetings"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}

void BM_IntentsThreeIds(benchmark::State& state) {
    CatalogService catalog{Archive(benchHome().library)};
    const std::vector<std::string> ids = threeIDs();
    std::size_t found = 0;
    for (auto _ : state) {
        found = MeetingEntityQuery(catalog).entitiesFor(ids).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["meetings"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}

void BM_IntentProcess(benchmark::State& state) {
    const BenchHome& home = benchHome();
    ChildProcess::Options options;
    options.executable = MIRVAK_BENCH_EXECUTABLE;
    options.arguments = {"intent", "meetings", "--id"};
    for (const std::string& id : threeIDs()) {
        options.arguments.push_back(id);
    }
    auto environment = ChildProcess::currentEnvironment();
    environment["HOME"] = home.home.string();
    environment["XDG_CONFIG_HOME"] = (home.home / ".config").string();
    environment["XDG_DATA_HOME"] = (home.home / ".local/share").string();
    options.environment = environment;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto output = ChildProcess::run(options);
        if (!output.status.succeeded()) {
            state.SkipWithError(output.standardError.c_str());
            return;
        }
        lines = static_cast<std::size_t>(std::count(output.standardOutput.begin(), output.standardOutput.end(), '\n'));
    }
    state.counters["meetings"] = static_cast<double>(lines);
}

// The command's start and end alone: a command line it refuses before
// touching the library.
void BM_IntentProcessStart(benchmark::State& state) {
    ChildProcess::Options options;
    options.executable = MIRVAK_BENCH_EXECUTABLE;
    options.arguments = {"intent", "meetings", "--no-such-option"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ChildProcess::run(options).status.code);
    }
}

} // namespace

BENCHMARK(BM_IntentsBlank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntentsText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntentsThreeIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntentProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntentProcessStart)->Unit(benchmark::kMillisecond);
