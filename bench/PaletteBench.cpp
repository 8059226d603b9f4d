// The command palette per keystroke: interpretation plus ranking of 10,000
// meeting titles and 200 commands, for every prefix of a typed phrase. The
// goal is one frame at 60 Hz (16 ms) per keystroke; the "per_keystroke"
// counter reports the mean. The matcher's peak allocation for a long query
// against a long keyword text is reported as "peak_bytes".
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/FuzzyMatcher.h"
#include "MirvakCore/search/PaletteQueryInterpreter.h"
#include "MirvakCore/search/PaletteRanker.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// Allocation accounting for the peak measurement: each block carries its
// size in a header.
std::atomic<std::size_t> currentBytes{0};
// Highest total reached since the last store. The matcher benchmark sets it back to the current
// level before a match, so what it gains afterwards belongs to that match.
std::atomic<std::size_t> peakBytes{0};
// The pointer handed out is block + header, so the header must be a multiple of the strictest
// fundamental alignment to keep the alignment malloc gives. Where that is 16 and size_t takes 8
// bytes, the other 8 are padding.
constexpr std::size_t header = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    // fetch_add returns the total before the addition, so size is added once more: with 100 bytes
    // live and a request for 50, now is 150.
    const std::size_t now = currentBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    // A failed exchange loads the stored value into peak, so the loop ends once this total is
    // written or another thread has stored one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + header;
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    // Steps back to the address malloc returned, the only one free accepts. The size has to be
    // read before the block is freed.
    auto* block = static_cast<unsigned char*>(pointer) - header;
    currentBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

// The new and delete forms have to be replaced together: release reads a header in front of each
// pointer, which only blocks from allocate have.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace mirvak {
namespace {

const std::vector<std::string>& words() {
    static const std::vector<std::string> list = {
        "weekly",   "sync",     "standup",  "design",   "review",  "budget",    "planning", "retro",
        "customer", "call",     "interview", "onboarding", "quarterly", "roadmap", "orçamento", "reunião",
        "equipe",   "product",  "launch",   "hiring",   "one-on-one", "demo",    "sprint",   "kickoff",
    };
    return list;
}

// The fixed seed repeats the same draws on each run with a given standard library, so timings of
// separate runs compare the same titles.
std::vector<PaletteCandidate> makeCandidates() {
    std::mt19937 random(42);
    // Both bounds are inclusive, hence size() - 1: the 24 words give indexes 0 to 23.
    std::uniform_int_distribution<std::size_t> word(0, words().size() - 1);
    std::uniform_int_distribution<int> length(2, 7);
    std::uniform_int_distribution<int> tenth(0, 9);
    const double now = 1'773'154'800;
    std::vector<PaletteCandidate> candidates;
    for (int i = 0; i < 10'000; ++i) {
        std::string title;
        // The length is drawn once, in the initialiser, and counted down, which gives titles of 2
        // to 7 words.
        for (int w = length(random); w > 0; --w) {
            title += (title.empty() ? "" : " ") + words()[word(random)];
        }
        std::optional<std::string> keywords;
        if (tenth(random) == 0) {
            keywords = words()[word(random)] + " " + words()[word(random)] + " " + words()[word(random)];
        }
        // The meetings lie one hour apart going back from now, so the last one is 9,999 hours old,
        // a little over 416 days.
        candidates.emplace_back("meeting-" + std::to_string(i), title, keywords, Date{now - i * 3'600.0});
    }
    for (int i = 0; i < 200; ++i) {
        candidates.emplace_back("command-" + std::to_string(i), "Open " + words()[word(random)] + " settings");
    }
    return candidates;
}

void paletteKeystrokes(benchmark::State& state, const std::string& phrase) {
    const auto candidates = makeCandidates();
    // Candidates and interpreter are built before the loop, which keeps their cost out of the time
    // per keystroke.
    const auto interpreter = PaletteQueryInterpreter::make(ZonedCalendar::gregorian("Europe/Lisbon"), "pt_BR", true);
    const PaletteRanker ranker{0.25, 21, 0.6};
    // The same instant as in makeCandidates, so the candidates' ages do not depend on the day of
    // the run.
    const Date now{1'773'154'800};
    std::int64_t keystrokes = 0;
    for (auto _ : state) {
        // A prefix grows by one byte at a time: "weekly sync" has 11 bytes, so one iteration
        // interprets and ranks 11 queries.
        for (std::size_t end = 1; end <= phrase.size(); ++end) {
            const auto query = interpreter.interpret(phrase.substr(0, end), now);
            benchmark::DoNotOptimize(ranker.rank(candidates, query, now));
            ++keystrokes;
        }
    }
    // The rate divides the count by the measured time and the inversion turns it into seconds per
    // keystroke: 110 keystrokes in 1.1 s give 100 per second, reported as 0.01 s.
    state.counters["per_keystroke"] = benchmark::Counter(static_cast<double>(keystrokes),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PaletteWeeklySync(benchmark::State& state) { paletteKeystrokes(state, "weekly sync"); }
void BM_PaletteStandupYesterday(benchmark::State& state) { paletteKeystrokes(state, "standup yesterday"); }
void BM_PalettePortugueseDate(benchmark::State& state) { paletteKeystrokes(state, "12 de março de 2024 orçamento"); }
BENCHMARK(BM_PaletteWeeklySync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteStandupYesterday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PalettePortugueseDate)->Unit(benchmark::kMillisecond);

void BM_MatcherPeakAllocation(benchmark::State& state) {
    std::string keywords;
    while (keywords.size() < 2'000) {
        keywords += "weekly sync budget review planning ";
    }
    // The phrase has 35 characters, so the loop stops at 58 copies, 2,030 characters, and this
    // cuts the text to exactly 2,000.
    keywords.resize(2'000);
    const FuzzyText text(keywords);
    // The letters are the initials of the five keywords in their order, repeated 8 times, so the
    // whole query occurs in order within the text.
    const FuzzyQuery query("wsbrpwsbrpwsbrpwsbrpwsbrpwsbrpwsbrpwsbrp"); // 40 units
    std::size_t peak = 0;
    for (auto _ : state) {
        // The text and the query are already allocated and count in this baseline. If it is 50,000
        // and the peak reaches 58,000, the match itself needed 8,000 bytes.
        const std::size_t before = currentBytes.load();
        peakBytes.store(before);
        benchmark::DoNotOptimize(FuzzyMatcher::match(query, text));
        peak = std::max(peak, peakBytes.load() - before);
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_MatcherPeakAllocation)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mirvak
