// The people directory, the question ledger with its recurring questions
// and the meeting series over the corpus of a whole library, all from the
// meetings' prepared parts, a plain copy of the questions beside them, and
// the cold cost of those parts per meeting.
// Sizes: MIRVAK_EXPLORE_MEETINGS (default 10,000); keep the library between
// runs with MIRVAK_BENCH_FOLDER.

#include "support/ExploreLibrary.h"

#include "MirvakCore/explore/ExploreEntityIndex.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <benchmark/benchmark.h>

namespace mirvak::bench {
namespace {

const ExploreCorpus& corpus() { return exploreCorpus(); }

const std::vector<ExploreQuestion>& questions() {
    static const std::vector<ExploreQuestion> found = QuestionLedger::build(corpus());
    return found;
}

// A week after the newest meeting.
Date now() { return Date{corpus().meetings().front()->startedAt.secondsSince1970 + 7 * 86'400}; }

void BM_PeopleDirectory(benchmark::State& state) {
    const ExploreCorpus& library = corpus();
    const ExploreEntityIndex entities(library);
    const std::set<std::string, std::less<>> selfNames{"me"};
    std::size_t people = 0;
    for (auto _ : state) {
        people = PeopleDirectory::build(library, &entities, selfNames, 8).size();
        benchmark::DoNotOptimize(people);
    }
    state.counters["meetings"] = static_cast<double>(library.meetings().size());
    state.counters["people"] = static_cast<double>(people);
}
BENCHMARK(BM_PeopleDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuestionLedger(benchmark::State& state) {
    const ExploreCorpus& library = corpus();
    std::size_t found = 0;
    for (auto _ : state) {
        found = QuestionLedger::build(library).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["meetings"] = static_cast<double>(library.meetings().size());
    state.counters["questions"] = static_cast<double>(found);
}
BENCHMARK(BM_QuestionLedger)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecurringQuestions(benchmark::State& state) {
    const std::vector<ExploreQuestion>& all = questions();
    std::size_t groups = 0;
    for (auto _ : state) {
        groups = QuestionLedger::recurring(all, 2, 0.6).size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["questions"] = static_cast<double>(all.size());
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_RecurringQuestions)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain copy of the ledger's questions: what any build that returns them
// (the ledger, the recurring groups) costs at least.
void BM_CopyOfTheQuestions(benchmark::State& state) {
    const std::vector<ExploreQuestion>& all = questions();
    for (auto _ : state) {
        std::vector<ExploreQuestion> copy = all;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyOfTheQuestions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeetingSeries(benchmark::State& state) {
    const ExploreCorpus& library = corpus();
    const std::vector<ExploreQuestion>& all = questions();
    const ZonedCalendar& calendar = exploreCalendar();
    std::size_t series = 0;
    for (auto _ : state) {
        series = MeetingSeriesBuilder::build(library, all, now(), calendar, 2).size();
        benchmark::DoNotOptimize(series);
    }
    state.counters["meetings"] = static_cast<double>(library.meetings().size());
    state.counters["series"] = static_cast<double>(series);
}
BENCHMARK(BM_MeetingSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cold cost of each part: one iteration works out the part of one
// meeting of the library, in turn.
template <typename Part>
void perMeeting(benchmark::State& state, Part part) {
    const auto& meetings = corpus().meetings();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(part(*meetings[next++ % meetings.size()]));
    }
}

void BM_QuestionsOfOneMeeting(benchmark::State& state) {
    perMeeting(state, [](const ExploreMeeting& meeting) { return QuestionLedger::meetingQuestions(meeting).size(); });
}
BENCHMARK(BM_QuestionsOfOneMeeting)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SpeakersOfOneMeeting(benchmark::State& state) {
    perMeeting(state, [](const ExploreMeeting& meeting) { return PeopleDirectory::meetingSpeakers(meeting).size(); });
}
BENCHMARK(BM_SpeakersOfOneMeeting)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AttendeesOfOneMeeting(benchmark::State& state) {
    perMeeting(state, [](const ExploreMeeting& meeting) { return PeopleDirectory::meetingAttendees(meeting).size(); });
}
BENCHMARK(BM_AttendeesOfOneMeeting)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BoardPartsOfOneMeeting(benchmark::State& state) {
    perMeeting(state, [](const ExploreMeeting& meeting) { return ExploreBoardParts::of(meeting).questions.size(); });
}
BENCHMARK(BM_BoardPartsOfOneMeeting)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
