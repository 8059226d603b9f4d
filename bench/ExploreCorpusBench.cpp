// The Explore corpus at library scale: cold builds on one and many
// threads, warm rebuilds, one new meeting, the features of one meeting and
// a language call. Sizes: MIRVAK_EXPLORE_MEETINGS (default 10,000) is the
// largest library; keep it between runs with MIRVAK_BENCH_FOLDER.
//
// The cache file, each best run in a process of its own for its peak
// memory (--benchmark_filter): CacheFileWrite writes the file of the whole
// library beside it (goal: off the GUI thread, so only reported);
// CacheFileRead reads it alone; FirstBuildAfterAStartWithTheCacheFile is
// the service's first build of a new start, the file read and every board
// built (goal: under 5 s). The last two need a file of this analysis:
// run CacheFileWrite first.

#include "support/ExploreLibrary.h"

#include "Mirvak/explore/ExploreService.h"
#include "MirvakCore/explore/ExploreAnalysis.h"
#include "MirvakCore/explore/ExploreCorpusCacheFile.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FreedMemory.h"
#include "MirvakCore/platform/LanguageRecognizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <sys/stat.h>

#include <malloc.h>

namespace mirvak::bench {
namespace {

const std::vector<ExploreCorpusLoader::Session>& sessions() {
    static const std::vector<ExploreCorpusLoader::Session> all =
        exploreSessions(exploreLibrary(exploreMeetingCount()).root(), exploreMeetingCount());
    return all;
}

std::vector<ExploreCorpusLoader::Session> firstSessions(std::int64_t count) {
    const auto& all = sessions();
    return {all.begin(), all.begin() + std::min<std::int64_t>(count, static_cast<std::int64_t>(all.size()))};
}

// The bytes the allocator has handed out and not had back, in every arena.
double heapInUseBytes() {
    const struct mallinfo2 figures = ::mallinfo2();
    return static_cast<double>(figures.uordblks + figures.hblkhd);
}

// Arguments: meetings, threads.
void BM_ColdBuild(benchmark::State& state) {
    const auto library = firstSessions(state.range(0));
    double held = 0;
    double heap = 0;
    double trimmed = 0;
    double resident = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        const double heapBefore = heapInUseBytes();
        ExploreCorpusLoader::Cache cache;
        const ExploreCorpus corpus =
            ExploreCorpusLoader::corpus(library, cache, true, {}, static_cast<unsigned>(state.range(1)));
        benchmark::DoNotOptimize(corpus.meetings().size());
        held = residentMegabytes() - before;
        heap = heapInUseBytes() - heapBefore;
        // As the service does once a build is done: the pages the readers'
        // threads freed go back to the system.
        releaseFreedMemory();
        resident = residentMegabytes();
        trimmed = resident - before;
    }
    const auto meetings = static_cast<double>(std::max<std::size_t>(1, library.size()));
    state.counters["meetings"] = static_cast<double>(library.size());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    // What the corpus and its cache hold once built, per meeting: the
    // process's growth (with the pages freed but kept by the allocator) and
    // the heap in use.
    state.counters["held_kib_per_meeting"] = held * 1024 / meetings;
    state.counters["heap_kib_per_meeting"] = heap / 1024 / meetings;
    // The same growth once the freed pages are given back, and the whole
    // process's resident set then.
    state.counters["trimmed_kib_per_meeting"] = trimmed * 1024 / meetings;
    state.counters["trimmed_rss_mb"] = resident;
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_ColdBuild)
    ->ArgsProduct({{1'000, 5'000, 10'000}, {1, 16}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

ExploreCorpusLoader::Cache& warmCache() {
    static ExploreCorpusLoader::Cache cache = [] {
        ExploreCorpusLoader::Cache built;
        ExploreCorpusLoader::corpus(sessions(), built, true);
        return built;
    }();
    return cache;
}

void BM_WarmRebuild(benchmark::State& state) {
    ExploreCorpusLoader::Cache& cache = warmCache();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExploreCorpusLoader::corpus(sessions(), cache, true).meetings().size());
    }
    state.counters["meetings"] = static_cast<double>(sessions().size());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_WarmRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// One meeting the cache has not seen, as after a recording ends.
void BM_RebuildAfterOneNewMeeting(benchmark::State& state) {
    ExploreCorpusLoader::Cache& cache = warmCache();
    const std::string newest = sessions().back().meeting.id();
    for (auto _ : state) {
        state.PauseTiming();
        cache.erase(newest);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ExploreCorpusLoader::corpus(sessions(), cache, true).meetings().size());
    }
}
BENCHMARK(BM_RebuildAfterOneNewMeeting)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeaturesOfOneMeeting(benchmark::State& state) {
    const ExploreMeeting meeting = ExploreCorpusLoader::load(sessions()[1].meeting, sessions()[1].directory, false);
    std::vector<ExploreUtterance> hundred(meeting.utterances.begin(),
                                          meeting.utterances.begin() + std::min<std::size_t>(100, meeting.utterances.size()));
    ExploreLanguage::features(hundred); // the thread's taggers, loaded once
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExploreLanguage::features(hundred).terms.size());
    }
}
BENCHMARK(BM_FeaturesOfOneMeeting)->Unit(benchmark::kMillisecond);

constexpr const char* languageSample =
    "We decided to move the launch to March and Maria Silva will own the rollout of the billing system.";

void BM_LanguageWithKeptHandle(benchmark::State& state) {
    LanguageRecognizer::dominantLanguage(languageSample);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LanguageRecognizer::dominantLanguage(languageSample));
    }
}
BENCHMARK(BM_LanguageWithKeptHandle)->Unit(benchmark::kMicrosecond);

// A thread's first call loads the fingerprints, as every call did before
// the handle was kept.
void BM_LanguageLoadingEachCall(benchmark::State& state) {
    for (auto _ : state) {
        std::thread([] { benchmark::DoNotOptimize(LanguageRecognizer::dominantLanguage(languageSample)); }).join();
    }
}
BENCHMARK(BM_LanguageLoadingEachCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- The cache file ----------------------------------------------------------

std::filesystem::path libraryRoot() { return exploreLibrary(exploreMeetingCount()).root(); }

// Beside the library's folder, not in it, so that a kept library stays as
// it was generated.
std::filesystem::path cacheFile() {
    return libraryRoot().parent_path().parent_path() / ("explore-cache-" + std::to_string(exploreMeetingCount())) /
           "library.corpus";
}

// As the service names the library and the analysis.
ExploreCorpusCacheFile::Key cacheKey() {
    return {std::filesystem::weakly_canonical(libraryRoot()).string(), ExploreAnalysis::identity(),
            true};
}

// Whether the file is of this analysis, by its header alone: a read stopped
// before its first entry.
bool cacheFileIsUsable() {
    std::stop_source stopped;
    stopped.request_stop();
    try {
        return ExploreCorpusCacheFile::read(cacheFile(), cacheKey(), stopped.get_token()).outcome ==
               ExploreCorpusCacheFile::Outcome::loaded;
    } catch (const CancellationError&) {
        return true;
    }
}

double fileMegabytes(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? static_cast<double>(status.st_size) / (1024.0 * 1024.0) : 0;
}

void BM_CacheFileWrite(benchmark::State& state) {
    ExploreCorpusLoader::Cache cache;
    ExploreCorpusLoader::corpus(sessions(), cache, true);
    for (auto _ : state) {
        ExploreCorpusCacheFile::write(cacheFile(), cacheKey(), cache);
    }
    state.counters["meetings"] = static_cast<double>(cache.size());
    state.counters["file_mib"] = fileMegabytes(cacheFile());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_CacheFileWrite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CacheFileRead(benchmark::State& state) {
    if (!cacheFileIsUsable()) {
        state.SkipWithError("No cache file of this analysis: run BM_CacheFileWrite first.");
        return;
    }
    std::size_t meetings = 0;
    double heap = 0;
    for (auto _ : state) {
        const double heapBefore = heapInUseBytes();
        const ExploreCorpusCacheFile::Reading reading =
            ExploreCorpusCacheFile::read(cacheFile(), cacheKey(), {}, static_cast<unsigned>(state.range(0)));
        meetings = reading.cache.size();
        heap = heapInUseBytes() - heapBefore;
    }
    state.counters["meetings"] = static_cast<double>(meetings);
    state.counters["heap_mib"] = heap / (1024.0 * 1024.0);
    state.counters["file_mib"] = fileMegabytes(cacheFile());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.counters["load1"] = loadAverage();
}
// Argument: threads (0: one per hardware thread, as the service reads).
BENCHMARK(BM_CacheFileRead)->ArgName("threads")->Arg(0)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a new service, as a start of the program makes it, to the snapshot
// with every board; the manifests are listed already, as the recorder's
// listing is before Explore is first shown.
void BM_FirstBuildAfterAStartWithTheCacheFile(benchmark::State& state) {
    const auto& library = sessions();
    if (!cacheFileIsUsable()) {
        state.SkipWithError("No cache file of this analysis: run BM_CacheFileWrite first.");
        return;
    }
    const double rssBefore = residentMegabytes();
    std::size_t meetings = 0;
    for (auto _ : state) {
        ExploreService service(0, libraryRoot(), cacheFile());
        const auto snapshot =
            service.build(library, {"ana"}, Date{1'780'000'000}, exploreCalendar(), {}).get();
        meetings = snapshot->corpus.meetings().size();
    }
    state.counters["meetings"] = static_cast<double>(meetings);
    state.counters["listing_rss_mb"] = rssBefore;
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_FirstBuildAfterAStartWithTheCacheFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
