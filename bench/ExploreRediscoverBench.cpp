// The quote board, the topic trends and the Rediscover board over a corpus
// of MIRVAK_EXPLORE_MEETINGS meetings (default 10,000) from the Explore
// benchmark library, built from the parts each loaded meeting keeps, and
// the sentiment lookup that scoring a candidate sentence costs once per
// loaded meeting. The corpus is built once (language analysis on, as the
// Explore service builds it); keep the library between runs with
// MIRVAK_BENCH_FOLDER.
//
// Rediscover runs on the GUI thread when its page opens, with the corpus's
// decisions, its questions and about 20,000 review states: in one call, and
// from inputs prepared once per snapshot.

#include "support/ExploreLibrary.h"

#include "MirvakCore/analytics/SentimentLexicon.h"
#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/QuoteBoard.h"
#include "MirvakCore/explore/Rediscover.h"
#include "MirvakCore/explore/TopicTrends.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <benchmark/benchmark.h>

namespace mirvak::bench {
namespace {

const ExploreCorpus& corpus() { return exploreCorpus(); }

// Three days after the newest meeting.
Date now() { return Date{corpus().meetings().front()->startedAt.secondsSince1970 + 3 * 86'400}; }

const ZonedCalendar& calendar() { return exploreCalendar(); }

const std::vector<ExploreDecision>& decisions() {
    static const std::vector<ExploreDecision> built = DecisionLedger::build(corpus());
    return built;
}

// The corpus's questions as the Rediscover page receives them: every
// transcript sentence ending in "?", open, asked by its speaker, newest
// meeting first; the user's own among them.
const std::vector<ExploreQuestion>& questions() {
    static const std::vector<ExploreQuestion> built = [] {
        std::vector<ExploreQuestion> result;
        for (const ExploreCorpus::MeetingPointer& meeting : corpus().meetings()) {
            for (std::size_t u = 0; u < meeting->utterances.size(); ++u) {
                for (const std::string& sentence : meeting->sentences(u)) {
                    if (!sentence.ends_with("?")) {
                        continue;
                    }
                    ExploreQuestion question;
                    question.moment = ExploreQuestion::share(ExploreMoment::of(*meeting, meeting->utterances[u], sentence));
                    question.form = ExploreQuestion::Form::open;
                    result.push_back(std::move(question));
                }
            }
        }
        return result;
    }();
    return built;
}

// About 20,000 review states: for the marked moments, the action items,
// then two questions a meeting and the decisions heading a thread, as far
// as needed; every fifth one retired, the others due over the coming and
// the past 60 days.
const std::map<std::string, ExploreReviewState>& reviewStates() {
    static const std::map<std::string, ExploreReviewState> built = [] {
        std::vector<std::string> keys;
        for (const ExploreCorpus::MeetingPointer& meeting : corpus().meetings()) {
            for (const MomentMarker& mark : meeting->moments) {
                keys.push_back("moment:" + meeting->id + "/" + mark.id);
            }
            for (const ActionItem& item : meeting->actionItems) {
                keys.push_back("action:" + meeting->id + "/" + item.id);
            }
        }
        std::string lastMeeting;
        int ofMeeting = 0;
        for (const ExploreQuestion& question : questions()) {
            ofMeeting = question.moment->meetingID == lastMeeting ? ofMeeting + 1 : 0;
            lastMeeting = question.moment->meetingID;
            if (ofMeeting < 2) {
                keys.push_back("question:" + question.id());
            }
        }
        for (const ExploreDecision& decision : decisions()) {
            if (*decision.threadID == decision.moment->id()) {
                keys.push_back("decision:" + decision.id());
            }
        }
        std::map<std::string, ExploreReviewState> states;
        for (std::size_t i = 0; i < keys.size() && states.size() < 20'000; ++i) {
            const double days = static_cast<double>(static_cast<int>(i % 120) - 60);
            states[keys[i]] = {7.5, Date{now().secondsSince1970 + days * 86'400}, i % 5 == 0,
                               static_cast<std::int64_t>(i % 4)};
        }
        return states;
    }();
    return built;
}

void BM_QuoteBoard(benchmark::State& state) {
    corpus();
    std::size_t quotes = 0;
    for (auto _ : state) {
        quotes = QuoteBoard::build(corpus(), 4, 2, 150).size();
    }
    state.counters["meetings"] = static_cast<double>(corpus().meetings().size());
    state.counters["quotes"] = static_cast<double>(quotes);
}
BENCHMARK(BM_QuoteBoard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TopicTrends(benchmark::State& state) {
    corpus();
    std::size_t topics = 0;
    for (auto _ : state) {
        topics = TopicTrends::build(corpus(), now(), calendar(), 12, 2, 80).size();
    }
    state.counters["topics"] = static_cast<double>(topics);
}
BENCHMARK(BM_TopicTrends)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rediscover(benchmark::State& state) {
    reviewStates();
    ExploreRediscovery board;
    for (auto _ : state) {
        board = Rediscover::build(corpus(), questions(), decisions(), reviewStates(), now(), calendar(), 30);
    }
    state.counters["questions"] = static_cast<double>(questions().size());
    state.counters["decisions"] = static_cast<double>(decisions().size());
    state.counters["states"] = static_cast<double>(reviewStates().size());
    state.counters["session"] = static_cast<double>(board.session.size());
    state.counters["backlog"] = static_cast<double>(board.backlog);
}
BENCHMARK(BM_Rediscover)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the snapshot build works out once for the page.
void BM_RediscoverPrepare(benchmark::State& state) {
    reviewStates();
    std::size_t candidates = 0;
    for (auto _ : state) {
        candidates = Rediscover::prepare(corpus(), questions(), decisions()).candidates.size();
    }
    state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_RediscoverPrepare)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the page does on the GUI thread each time it opens.
void BM_RediscoverFromPrepared(benchmark::State& state) {
    reviewStates();
    const Rediscover::Prepared prepared = Rediscover::prepare(corpus(), questions(), decisions());
    ExploreRediscovery board;
    for (auto _ : state) {
        board = Rediscover::build(prepared, reviewStates(), now(), calendar(), 30);
    }
    state.counters["states"] = static_cast<double>(reviewStates().size());
    state.counters["upcoming"] = static_cast<double>(board.upcoming.size());
    state.counters["onThisDay"] = static_cast<double>(board.onThisDay.size());
}
BENCHMARK(BM_RediscoverFromPrepared)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sentiment lookup of one candidate sentence, as a loaded meeting's
// quote candidates are scored.
void BM_SentimentMatchesPerCandidate(benchmark::State& state) {
    std::vector<std::string> sentences;
    for (const ExploreCorpus::MeetingPointer& meeting : corpus().meetings()) {
        for (const ExploreQuoteSentence& candidate : *meeting->prepared.quotes) {
            sentences.push_back(candidate.sentence);
        }
        if (sentences.size() >= 10'000) {
            break;
        }
    }
    const SentimentLexicon& lexicon = SentimentLexicon::builtIn();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lexicon.matches(sentences[next++ % sentences.size()]).size());
    }
    state.counters["sentences"] = static_cast<double>(sentences.size());
}
BENCHMARK(BM_SentimentMatchesPerCandidate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The parts one meeting keeps, worked out cold: its quote candidates and
// its topic counts.
void BM_MeetingPartsCold(benchmark::State& state) {
    const ExploreMeeting& meeting = *corpus().meetings()[corpus().meetings().size() / 2];
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuoteBoard::sentences(meeting).size());
        benchmark::DoNotOptimize(TopicTrends::mentions(meeting).size());
    }
    state.counters["utterances"] = static_cast<double>(meeting.utterances.size());
}
BENCHMARK(BM_MeetingPartsCold)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak::bench
