// The decision ledger, the entity index and the glossary over the corpus of
// a whole library: the ledger from the meetings' prepared parts and from
// bare meetings, the entity index and the glossary of 300 terms. Sizes:
// MIRVAK_EXPLORE_MEETINGS (default 10,000); keep the library between runs
// with MIRVAK_BENCH_FOLDER.

#include "support/ExploreLibrary.h"

#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/ExploreEntityIndex.h"
#include "MirvakCore/explore/GlossaryBuilder.h"

#include <benchmark/benchmark.h>

namespace mirvak::bench {
namespace {

const ExploreCorpus& corpus() { return exploreCorpus(); }

// The same meetings without their prepared parts: every sentence is split
// and classified by the ledger itself.
const ExploreCorpus& bareCorpus() {
    static const ExploreCorpus built = [] {
        std::vector<ExploreMeeting> meetings;
        for (const auto& meeting : corpus().meetings()) {
            ExploreMeeting bare = *meeting;
            bare.prepared = {};
            meetings.push_back(std::move(bare));
        }
        return ExploreCorpus::of(std::move(meetings), {});
    }();
    return built;
}

void BM_DecisionLedgerFromPreparedParts(benchmark::State& state) {
    const ExploreCorpus& library = corpus();
    std::size_t decisions = 0;
    for (auto _ : state) {
        decisions = DecisionLedger::build(library).size();
        benchmark::DoNotOptimize(decisions);
    }
    state.counters["meetings"] = static_cast<double>(library.meetings().size());
    state.counters["decisions"] = static_cast<double>(decisions);
}
BENCHMARK(BM_DecisionLedgerFromPreparedParts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecisionLedgerCold(benchmark::State& state) {
    const ExploreCorpus& library = bareCorpus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecisionLedger::build(library).size());
    }
    state.counters["meetings"] = static_cast<double>(library.meetings().size());
}
BENCHMARK(BM_DecisionLedgerCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EntityIndex(benchmark::State& state) {
    const ExploreCorpus& library = corpus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExploreEntityIndex(library).entries().size());
    }
}
BENCHMARK(BM_EntityIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Glossary(benchmark::State& state) {
    const ExploreCorpus& library = corpus();
    const ExploreEntityIndex entities(library);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlossaryBuilder::build(library, entities, 300).size());
    }
}
BENCHMARK(BM_Glossary)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
