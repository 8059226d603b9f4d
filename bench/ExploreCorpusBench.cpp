// The Explore corpus at library scale: cold builds on one and many
// threads, warm rebuilds, one new meeting, the features of one meeting and
// a language call. Sizes: MIRVAK_EXPLORE_MEETINGS (default 10,000) is the
// largest library; keep it between runs with MIRVAK_BENCH_FOLDER.

#include "support/ExploreLibrary.h"

#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/platform/LanguageRecognizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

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
    for (auto _ : state) {
        const double before = residentMegabytes();
        const double heapBefore = heapInUseBytes();
        ExploreCorpusLoader::Cache cache;
        const ExploreCorpus corpus =
            ExploreCorpusLoader::corpus(library, cache, true, {}, static_cast<unsigned>(state.range(1)));
        benchmark::DoNotOptimize(corpus.meetings().size());
        held = residentMegabytes() - before;
        heap = heapInUseBytes() - heapBefore;
    }
    const auto meetings = static_cast<double>(std::max<std::size_t>(1, library.size()));
    state.counters["meetings"] = static_cast<double>(library.size());
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    // What the corpus and its cache hold once built, per meeting: the
    // process's growth (with the pages freed but kept by the allocator) and
    // the heap in use.
    state.counters["held_kib_per_meeting"] = held * 1024 / meetings;
    state.counters["heap_kib_per_meeting"] = heap / 1024 / meetings;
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

} // namespace
} // namespace mirvak::bench
