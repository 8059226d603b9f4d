// The Explore boards over a corpus of MIRVAK_EXPLORE_MEETINGS meetings
// (default 10,000) from the Explore benchmark library: tracker reports, the
// vocabulary and the suggestions of the tracker editor, the meeting rhythm
// of each scope and the alerts of one new meeting. The corpus is built once
// (language analysis on, as the Explore service builds it); keep the
// library between runs with MIRVAK_BENCH_FOLDER.

#include "support/ExploreLibrary.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/KeywordVocabulary.h"
#include "MirvakCore/explore/MeetingRhythm.h"
#include "MirvakCore/explore/TrackerAlerts.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <benchmark/benchmark.h>

namespace mirvak::bench {
namespace {

const ExploreCorpus& corpus() { return exploreCorpus(); }

// Three days after the newest meeting.
Date now() { return Date{corpus().meetings().front()->startedAt.secondsSince1970 + 3 * 86'400}; }

const ZonedCalendar& calendar() { return exploreCalendar(); }

// Terms that the library's lines name, in both languages, and some it never
// says.
const std::vector<std::vector<std::string>>& trackerTerms() {
    static const std::vector<std::vector<std::string>> terms{
        {"billing API", "budget", "roadmap"},
        {"pricing", "proposta", "Microsoft"},
        {"onboarding", "cadastro"},
        {"security review", "2FA", "platform"},
        {"churn", "clientes"},
        {"Lisboa", "Lisbon", "region"},
        {"launch", "lançamento"},
        {"sprint", "backlog"},
        {"dashboard", "painel"},
        {"kubernetes", "terraform", "helm"},
        {"hiring", "recruiting"},
        {"Maria Silva"},
    };
    return terms;
}

ExploreTracker trackerNumber(std::size_t index) {
    const auto& terms = trackerTerms()[index % trackerTerms().size()];
    return ExploreTracker("t" + std::to_string(index), "Tracker " + std::to_string(index), terms, 0, Date{0},
                          std::nullopt, Date{0});
}

// Argument: the tracker (0 names terms of a fifth of all utterances, 9 none).
void BM_TrackerReport(benchmark::State& state) {
    const ExploreTracker tracker = trackerNumber(static_cast<std::size_t>(state.range(0)));
    corpus();
    std::int64_t mentions = 0;
    for (auto _ : state) {
        mentions = KeywordTrackers::report(tracker, corpus(), now(), calendar(), 12).mentionCount();
    }
    state.counters["meetings"] = static_cast<double>(corpus().meetings().size());
    state.counters["mentions"] = static_cast<double>(mentions);
}
BENCHMARK(BM_TrackerReport)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwentyFourTrackerReports(benchmark::State& state) {
    std::vector<ExploreTracker> trackers;
    for (std::size_t i = 0; i < 24; ++i) {
        trackers.push_back(trackerNumber(i));
    }
    corpus();
    for (auto _ : state) {
        // As the Explore service asks for them: one walk for all.
        benchmark::DoNotOptimize(KeywordTrackers::reports(trackers, corpus(), now(), calendar(), 12).size());
    }
}
BENCHMARK(BM_TwentyFourTrackerReports)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Vocabulary(benchmark::State& state) {
    corpus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(KeywordVocabulary(corpus()).words().size());
    }
}
BENCHMARK(BM_Vocabulary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Suggestions(benchmark::State& state) {
    static const KeywordVocabulary vocabulary(corpus());
    const std::vector<std::string> seeds{"deploy", "custom", "revis", "lança", "pricing", "segur"};
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            KeywordTrackers::suggestions(seeds[next++ % seeds.size()], vocabulary, {"customer"}, 6).size());
    }
}
BENCHMARK(BM_Suggestions)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Argument: the scope (0 week, 1 month, 2 year).
void BM_MeetingRhythm(benchmark::State& state) {
    const auto scope = ExploreRhythm::allScopes()[static_cast<std::size_t>(state.range(0))];
    corpus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeetingRhythm::build(corpus(), scope, now(), calendar(), {9, 18}).year.size());
    }
}
BENCHMARK(BM_MeetingRhythm)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlertsOfOneNewMeeting(benchmark::State& state) {
    std::vector<ExploreTracker> trackers;
    for (std::size_t i = 0; i < 24; ++i) {
        trackers.push_back(trackerNumber(i));
    }
    const std::vector<ExploreMeeting> meetings{*corpus().meetings().front()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(TrackerAlerts::pending(trackers, meetings, {}).size());
    }
}
BENCHMARK(BM_AlertsOfOneNewMeeting)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
