// Find in a transcript and follow the playhead, over revisions of 30,000
// words in about 3,000 passages (accented words among them) and one of
// 1,000,000 short passages. Goals: a search over 30,000 words < 16 ms (it
// runs once per keystroke that survives the 120-ms pause); the playback
// index of 30,000 words < 20 ms; one passage lookup plus one started count
// < 2 µs.
#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "MirvakCore/archive/transcripts/TranscriptPlaybackIndex.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace mirvak;

// Built on the first call and kept until exit, so the returned reference stays valid. Six of the
// 30 words carry accents, about one word in five of the generated text.
const std::vector<std::string>& vocabulary() {
    static const std::vector<std::string> words = {
        "budget", "quarter", "café", "résumé", "naïve", "team", "ship", "release", "customer", "review",
        "agenda", "we", "the", "and", "should", "could", "think", "numbers", "Zoë", "façade",
        "plan", "risk", "today", "meeting", "next", "week", "über", "deadline", "design", "okay"};
    return words;
}

// `passages` passages of `wordsEach` words, 4 s each.
std::vector<TranscriptUtterance> transcript(std::size_t passages, std::size_t wordsEach) {
    // The fixed seed gives the same text on every run with the same standard library, so timings
    // and match counts stay comparable.
    std::mt19937 random(7);
    // Both bounds are inclusive, hence the minus one: 30 words give indices 0 to 29.
    std::uniform_int_distribution<std::size_t> pick(0, vocabulary().size() - 1);
    std::vector<TranscriptUtterance> utterances(passages);
    for (std::size_t i = 0; i < passages; ++i) {
        TranscriptUtterance& utterance = utterances[i];
        utterance.id = "u" + std::to_string(i);
        // Passage 2 runs from 8 to 11.5 s, which leaves half a second of silence before passage 3
        // starts at 12 s.
        utterance.start = static_cast<double>(i) * 4;
        utterance.end = utterance.start + 3.5;
        for (std::size_t w = 0; w < wordsEach; ++w) {
            utterance.text += (w ? " " : "") + vocabulary()[pick(random)];
        }
    }
    return utterances;
}

const std::vector<TranscriptUtterance>& thirtyThousandWords() {
    static const std::vector<TranscriptUtterance> utterances = transcript(3'000, 10);
    return utterances;
}

void search(benchmark::State& state, const std::string& query) {
    // Fetched before the loop, so generating the text on first use is not timed.
    const auto& utterances = thirtyThousandWords();
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = TranscriptFind::search(utterances, query, "en_US", [] {}).passageIDs.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(matches);
}

void BM_SearchManyHits(benchmark::State& state) { search(state, "the"); }
// No vocabulary word contains this query, so every passage is scanned without a match.
void BM_SearchNoHit(benchmark::State& state) { search(state, "zebra"); }
void BM_SearchOneLetter(benchmark::State& state) { search(state, "a"); }
// The vocabulary has only the accented spelling, so a non-zero "matches" counter shows that the
// search ignores accents.
void BM_SearchAccented(benchmark::State& state) { search(state, "cafe"); }

void BM_IndexThirtyThousandWords(benchmark::State& state) {
    const auto& utterances = thirtyThousandWords();
    for (auto _ : state) {
        // Built and destroyed in each iteration, so the time covers both.
        TranscriptPlaybackIndex index(utterances, [] {});
        benchmark::DoNotOptimize(index.leafCount);
    }
}

void BM_IndexMillionPassages(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the million passages are generated once.
    static const std::vector<TranscriptUtterance> utterances = transcript(1'000'000, 1);
    for (auto _ : state) {
        TranscriptPlaybackIndex index(utterances, [] {});
        benchmark::DoNotOptimize(index.leafCount);
    }
}

void BM_LookupMillionPassages(benchmark::State& state) {
    static const std::vector<TranscriptUtterance> utterances = transcript(1'000'000, 1);
    static const TranscriptPlaybackIndex index(utterances, [] {});
    std::mt19937 random(3);
    // 1,000,000 passages × 4 s cover 4,000,000 s. About one draw in eight lands in a gap between
    // passages, so lookups outside any passage are measured too.
    std::uniform_real_distribution<double> time(0, 4'000'000);
    for (auto _ : state) {
        // The draw is inside the timed loop, so its small cost counts towards the lookup figure.
        const double t = time(random);
        benchmark::DoNotOptimize(index.passageID(t));
        benchmark::DoNotOptimize(index.startedCount(t));
    }
}

BENCHMARK(BM_SearchManyHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOneLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAccented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexThirtyThousandWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexMillionPassages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupMillionPassages)->Unit(benchmark::kMicrosecond);

} // namespace
