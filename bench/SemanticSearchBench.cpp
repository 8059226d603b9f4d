// Meaning search at library scale, with the MCP server's need as the goal:
// search p90 under 50 ms over all 10,000 meetings.
//
// Fixture: MIRVAK_BENCH_MEETINGS meetings (default 10,000), each with one
// transcript revision of 400 utterances of 5 to 9 words, so about 100
// passages a meeting; the words follow a Zipf law over a generated
// vocabulary with the languages' stop words at the top; every tenth meeting
// is Portuguese. It is written with the real writers into a temporary
// library (MIRVAK_BENCH_DIR, default the system's temporary folder) and
// removed afterwards.
//
// Reported (counters of the one run, and a summary on standard error):
// - full update from empty: wall and CPU seconds;
// - an update that changes nothing;
// - cold load of the folder by a read-only engine;
// - incremental reload after one file changed;
// - search p50/p90 in ms, query embedding included, over all meetings and
//   over 100 meetings, for queries of 1, 5 and 30 words;
// - peak RSS and the index folder's size;
// - precision at 10 of rare one-word queries and of 5-word queries: the
//   share of the top ten whose passage holds a stem of the query.
//
// The application's side (BM_SemanticSearchModelAtScale, same fixture):
// - from a query (after its debounce) to the grouped results applied on the
//   GUI thread, over all meetings: p50/p90 in ms;
// - the scope of a meaning search (the provider and day filter over every
//   entry) plus the results view's search key, per redraw: p50/p90 in ms
//   (also at 10,000 entries without files, BM_SemanticSearchScopeAndKey);
// - preparing the unchanged library from a ready index: whether the state
//   stayed ready, how far the index generation rose, and the longest the
//   GUI thread's event loop went without turning, in ms.
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/search-views/SemanticSearchViewRules.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/ArchiveFilter.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/search/SemanticIndex.h"
#include "MirvakCore/search/SemanticSearchEngine.h"
#include "bench/support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fmt/core.h>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A vocabulary ranked by frequency: stop words first, then generated words.
std::vector<std::string> vocabulary(bool portuguese, std::mt19937& random) {
    std::vector<std::string> words =
        portuguese ? std::vector<std::string>{"o", "a", "de", "que", "e", "do", "da", "em", "um", "para", "com", "não",
                                              "uma", "os", "no", "se", "na", "por", "mais", "as"}
                   : std::vector<std::string>{"the", "and", "of", "to", "a", "in", "is", "that", "it", "we", "for",
                                              "you", "this", "on", "with", "so", "be", "are", "was", "they"};
    const std::vector<std::string> onsets = portuguese
                                                ? std::vector<std::string>{"b", "c", "d", "f", "g", "l", "m", "n", "p",
                                                                           "r", "s", "t", "v", "ch", "lh", "pr", "tr"}
                                                : std::vector<std::string>{"b", "c", "d", "f", "g", "h", "k", "l", "m",
                                                                           "n", "p", "r", "s", "t", "w", "st", "pl"};
    const std::vector<std::string> vowels = portuguese ? std::vector<std::string>{"a", "e", "i", "o", "u", "ão", "ei"}
                                                       : std::vector<std::string>{"a", "e", "i", "o", "u", "ea", "oo"};
    const std::vector<std::string> endings = portuguese
                                                 ? std::vector<std::string>{"", "r", "s", "ção", "mente", "dor", "ndo"}
                                                 : std::vector<std::string>{"", "s", "ed", "ing", "er", "tion", "ly"};
    std::set<std::string> seen(words.begin(), words.end());
    while (words.size() < 30'000) {
        std::string word;
        const int syllables = 1 + static_cast<int>(random() % 3);
        for (int s = 0; s < syllables; ++s) {
            word += onsets[random() % onsets.size()] + vowels[random() % vowels.size()];
        }
        word += endings[random() % endings.size()];
        if (seen.insert(word).second) {
            words.push_back(word);
        }
    }
    return words;
}

class Zipf {
public:
    explicit Zipf(std::size_t size) : cumulative_(size) {
        double sum = 0;
        for (std::size_t rank = 0; rank < size; ++rank) {
            sum += 1.0 / static_cast<double>(rank + 1);
            cumulative_[rank] = sum;
        }
        for (double& value : cumulative_) {
            value /= sum;
        }
    }
    std::size_t operator()(std::mt19937& random) const {
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        return static_cast<std::size_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), u) -
                                        cumulative_.begin());
    }

private:
    std::vector<double> cumulative_;
};

struct Library {
    fs::path folder;
    std::vector<SemanticIndexCandidate> candidates;
    std::vector<std::string> english;
    std::vector<std::string> portuguese;
};

Library buildLibrary(const fs::path& root, std::size_t meetings) {
    Library library;
    library.folder = root / "Library";
    std::mt19937 random(12345);
    library.english = vocabulary(false, random);
    library.portuguese = vocabulary(true, random);
    const Zipf zipf(library.english.size());
    const Archive archive(library.folder);
    for (std::size_t m = 0; m < meetings; ++m) {
        const bool portuguese = m % 10 == 9;
        const auto& words = portuguese ? library.portuguese : library.english;
        const Meeting meeting("Meeting", 0, {});
        const fs::path folder = archive.create(meeting);
        std::vector<TranscriptUtterance> utterances(400);
        for (std::size_t u = 0; u < utterances.size(); ++u) {
            TranscriptUtterance& utterance = utterances[u];
            utterance.id = "u" + std::to_string(u);
            utterance.start = static_cast<double>(u) * 4;
            utterance.end = utterance.start + 3.5;
            const int count = 5 + static_cast<int>(random() % 5);
            for (int w = 0; w < count; ++w) {
                utterance.text += (w ? " " : "") + words[zipf(random)];
            }
            utterance.text += ".";
        }
        TranscriptArtifacts::save(TranscriptDocument(Uuid::random().text(), meeting.id(), "microphone", "test",
                                                     portuguese ? "pt" : "en", std::move(utterances)),
                                  folder);
        library.candidates.push_back({meeting.id(), folder});
    }
    return library;
}

std::uintmax_t folderBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        bytes += entry.file_size();
    }
    return bytes;
}

struct Percentiles {
    double p50 = 0;
    double p90 = 0;
};

Percentiles percentiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))]; };
    return {at(0.5), at(0.9)};
}

std::string randomQuery(const std::vector<std::string>& words, std::size_t count, std::size_t lowestRank,
                        std::size_t highestRank, std::mt19937& random) {
    std::string query;
    for (std::size_t i = 0; i < count; ++i) {
        query += (i ? " " : "") + words[lowestRank + random() % (highestRank - lowestRank)];
    }
    return query;
}

void BM_SemanticSearchAtScale(benchmark::State& state) {
    const std::size_t meetings = bench::environmentNumber("MIRVAK_BENCH_MEETINGS", 10'000);
    const fs::path root = fs::path(std::getenv("MIRVAK_BENCH_DIR") ? std::getenv("MIRVAK_BENCH_DIR")
                                                                   : fs::temp_directory_path().string()) /
                          ("mirvak-semantic-bench-" + Uuid::random().text());
    for (auto _ : state) {
        auto started = Clock::now();
        const Library library = buildLibrary(root, meetings);
        std::cerr << fmt::format("fixture: {} meetings written in {:.1f} s\n", meetings, seconds(Clock::now() - started));

        const SemanticIndexStore store(SemanticIndexStore::defaultDirectory(library.folder));
        const SemanticPassageChunker chunker(25, 60, 20);
        auto embedder = std::make_shared<HashedSentenceEmbedder>();
        auto noProgress = [](const SemanticIndexProgress&) { return std::future<void>(); };

        double fullWall = 0;
        double fullCPU = 0;
        double unchangedWall = 0;
        std::int64_t passages = 0;
        {
            SemanticSearchEngine writer(store, chunker, false, [embedder] { return embedder; });
            const double cpu = bench::processCpuSeconds();
            started = Clock::now();
            const auto report = writer.update(library.candidates, noProgress).get();
            fullWall = seconds(Clock::now() - started);
            fullCPU = bench::processCpuSeconds() - cpu;
            passages = report.passageCount;
            started = Clock::now();
            const auto again = writer.update(library.candidates, noProgress).get();
            unchangedWall = seconds(Clock::now() - started);
            if (again.reusedMeetingCount != static_cast<std::int64_t>(meetings)) {
                state.SkipWithError("the unchanged update rebuilt meetings");
                return;
            }
        }

        SemanticSearchEngine reader(store, chunker, true, [embedder] { return embedder; });
        started = Clock::now();
        (void)reader.currentMeetingIDs({}).get();
        const double coldLoad = seconds(Clock::now() - started);

        // One meeting's file rewritten as the application would.
        auto changed = *reader.meetingIndex(library.candidates[meetings / 2].meetingID).get();
        changed.revision += ",another";
        store.save(changed);
        started = Clock::now();
        (void)reader.currentMeetingIDs({}).get();
        const double reload = seconds(Clock::now() - started);

        std::mt19937 random(99);
        std::set<std::string> hundred;
        while (hundred.size() < std::min<std::size_t>(100, meetings)) {
            hundred.insert(library.candidates[random() % meetings].meetingID);
        }
        const SemanticSearchOptions options(30, 0.12f, 3, 5);
        std::map<std::string, Percentiles> latency;
        for (std::size_t words : {1, 5, 30}) {
            for (bool all : {true, false}) {
                std::vector<double> times;
                for (int q = 0; q < 40; ++q) {
                    const auto& vocabulary = q % 10 == 9 ? library.portuguese : library.english;
                    const std::string query = randomQuery(vocabulary, words, 20, 5'000, random);
                    started = Clock::now();
                    const auto results =
                        reader.search(query, all ? std::nullopt : std::optional(hundred), options).get();
                    times.push_back(seconds(Clock::now() - started) * 1000);
                    benchmark::DoNotOptimize(results);
                }
                latency[fmt::format("search_{}w_{}_ms", words, all ? "all" : "100")] = percentiles(times);
            }
        }

        // Precision at 10: the share of the top ten holding a query stem.
        auto precision = [&](std::size_t words, std::size_t lowestRank, std::size_t highestRank) {
            double hits = 0;
            double returned = 0;
            for (int q = 0; q < 30; ++q) {
                const std::string query = randomQuery(library.english, words, lowestRank, highestRank, random);
                const auto stems = embedder->stems(query, SemanticLanguage::english);
                const std::set<std::string> queryStems(stems.begin(), stems.end());
                auto results = reader.search(query, std::nullopt, SemanticSearchOptions(10, 0.12f, 3, 5)).get();
                std::sort(results.begin(), results.end(), [](auto& a, auto& b) { return a.score > b.score; });
                for (const auto& result : results) {
                    const auto found = embedder->stems(result.snippet, result.language);
                    returned += 1;
                    hits += std::any_of(found.begin(), found.end(), [&](auto& s) { return queryStems.contains(s); }) ? 1 : 0;
                }
            }
            return returned > 0 ? hits / returned : 0.0;
        };
        const double rarePrecision = precision(1, 5'000, 20'000);
        const double fiveWordPrecision = precision(5, 20, 5'000);

        const double folderMB = static_cast<double>(folderBytes(store.directory())) / 1e6;
        state.counters["meetings"] = static_cast<double>(meetings);
        state.counters["passages"] = static_cast<double>(passages);
        state.counters["full_update_s"] = fullWall;
        state.counters["full_update_cpu_s"] = fullCPU;
        state.counters["unchanged_update_s"] = unchangedWall;
        state.counters["cold_load_s"] = coldLoad;
        state.counters["reload_one_file_ms"] = reload * 1000;
        for (const auto& [name, value] : latency) {
            state.counters[name + "_p50"] = value.p50;
            state.counters[name + "_p90"] = value.p90;
        }
        state.counters["precision10_rare_1w"] = rarePrecision;
        state.counters["precision10_5w"] = fiveWordPrecision;
        state.counters["peak_rss_MB"] = bench::peakRssMegabytes();
        state.counters["folder_MB"] = folderMB;

        std::cerr << fmt::format("passages {}  full update {:.1f} s wall, {:.1f} s CPU  unchanged update {:.2f} s\n",
                                 passages, fullWall, fullCPU, unchangedWall)
                  << fmt::format("cold load {:.2f} s  reload after one change {:.2f} ms\n", coldLoad, reload * 1000);
        for (const auto& [name, value] : latency) {
            std::cerr << fmt::format("{}: p50 {:.2f}  p90 {:.2f}\n", name, value.p50, value.p90);
        }
        std::cerr << fmt::format("precision@10 rare 1-word {:.2f}  5-word {:.2f}\n", rarePrecision, fiveWordPrecision)
                  << fmt::format("peak RSS {:.0f} MB  folder {:.0f} MB\n", bench::peakRssMegabytes(), folderMB);
    }
    fs::remove_all(root);
}

BENCHMARK(BM_SemanticSearchAtScale)->Iterations(1)->Unit(benchmark::kSecond);

// What a redraw of the browser costs meaning search: the scope as the
// browser computes it (every row of the recorder's shared listing through
// the provider and day filter, rows shared rather than copied), and the
// results view's check of its key against those rows. p50/p90 in ms of 40
// redraws each.
struct ScopeAndKey {
    Percentiles scope;
    Percentiles key;
};

ScopeAndKey scopeAndKey(const std::vector<ArchiveEntry>& entries, std::int64_t generation) {
    const ArchiveFilter filter =
        ArchiveFilter::make(std::nullopt, std::nullopt, std::nullopt, ZonedCalendar::current().calendar());
    std::vector<double> scopeTimes;
    std::vector<double> keyTimes;
    const SharedArchiveEntries listing = sharedArchiveEntries(entries);
    const auto key = SemanticSearchViewRules::searchKey("budget cuts", listing, generation);
    for (int r = 0; r < 40; ++r) {
        auto started = Clock::now();
        SharedArchiveEntries scope;
        scope.reserve(listing.size());
        for (const SharedArchiveEntry& row : listing) {
            if (filter.includes(row->meeting.startedAt, std::nullopt)) {
                scope.push_back(row);
            }
        }
        scopeTimes.push_back(seconds(Clock::now() - started) * 1000);
        started = Clock::now();
        const bool same = key.matches("budget cuts", scope, generation);
        keyTimes.push_back(seconds(Clock::now() - started) * 1000);
        benchmark::DoNotOptimize(same);
    }
    return {percentiles(scopeTimes), percentiles(keyTimes)};
}

// The same without files, at 10,000 entries whatever the fixture's size:
// meetings with two sources and a calendar event, as the archive lists them.
void BM_SemanticSearchScopeAndKey(benchmark::State& state) {
    std::vector<ArchiveEntry> entries;
    for (int m = 0; m < 10'000; ++m) {
        Meeting meeting("Weekly planning " + std::to_string(m), 0,
                        {{"microphone", "Microphone", "microphone"}, {"application", "Zoom", "applicationAudio"}});
        meeting.startedAt = Date{1'700'000'000.0 + m * 3600.0};
        meeting.state = SessionState::finalized;
        CalendarEvent event;
        event.title = "Weekly planning";
        meeting.calendarEvent = event;
        entries.emplace_back("/library/" + meeting.id(), std::move(meeting));
    }
    for (auto _ : state) {
        const ScopeAndKey redraw = scopeAndKey(entries, 1);
        state.counters["entries"] = static_cast<double>(entries.size());
        state.counters["scope_ms_p50"] = redraw.scope.p50;
        state.counters["scope_ms_p90"] = redraw.scope.p90;
        state.counters["key_check_ms_p50"] = redraw.key.p50;
        state.counters["key_check_ms_p90"] = redraw.key.p90;
    }
}

BENCHMARK(BM_SemanticSearchScopeAndKey)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the archive browser asks of the model, at the same scale.
void BM_SemanticSearchModelAtScale(benchmark::State& state) {
    const std::size_t meetings = bench::environmentNumber("MIRVAK_BENCH_MEETINGS", 10'000);
    const fs::path root = fs::path(std::getenv("MIRVAK_BENCH_DIR") ? std::getenv("MIRVAK_BENCH_DIR")
                                                                   : fs::temp_directory_path().string()) /
                          ("mirvak-semantic-model-bench-" + Uuid::random().text());
    int argc = 1;
    char name[] = "SemanticSearchBench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    for (auto _ : state) {
        const Library library = buildLibrary(root, meetings);
        std::vector<ArchiveEntry> entries;
        entries.reserve(meetings);
        for (const SemanticIndexCandidate& candidate : library.candidates) {
            Meeting meeting = Archive::read(candidate.directory);
            meeting.state = SessionState::finalized;
            entries.emplace_back(candidate.directory, std::move(meeting));
        }
        auto defaults = std::make_shared<UserDefaults>(root / "defaults.json");
        SemanticSearchModel model(library.folder, nullptr, defaults);
        model.setMode(ArchiveSearchMode::meaning);
        auto serve = [](const bool& done) {
            while (!done) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
        };
        auto started = Clock::now();
        bool done = false;
        model.prepare(entries, {}, [&] { done = true; });
        serve(done);
        std::cerr << fmt::format("model: first preparation {:.1f} s\n", seconds(Clock::now() - started));

        // Queries applied as groups.
        std::mt19937 random(7);
        std::vector<double> searchTimes;
        for (int q = 0; q < 40; ++q) {
            const auto& vocabulary = q % 10 == 9 ? library.portuguese : library.english;
            const std::string query = randomQuery(vocabulary, 5, 20, 5'000, random);
            done = false;
            started = Clock::now();
            model.search(query, entries, std::chrono::milliseconds(0), {}, [&] { done = true; });
            serve(done);
            searchTimes.push_back(seconds(Clock::now() - started) * 1000);
            benchmark::DoNotOptimize(model.groups());
        }

        const ScopeAndKey redraw = scopeAndKey(entries, model.indexGeneration());

        // A refresh of the unchanged library, watched from the GUI thread.
        const std::int64_t generation = model.indexGeneration();
        bool leftReady = false;
        QObject::connect(&model, &SemanticSearchModel::changed, [&] {
            leftReady = leftReady || model.indexState().kind != SemanticIndexState::Kind::ready;
        });
        QElapsedTimer turn;
        double longestStall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, static_cast<double>(turn.nsecsElapsed()) / 1e6);
            turn.restart();
        });
        done = false;
        started = Clock::now();
        turn.start();
        ticker.start();
        model.prepare(entries, {}, [&] { done = true; });
        serve(done);
        ticker.stop();
        const double refreshSeconds = seconds(Clock::now() - started);

        const Percentiles search = percentiles(searchTimes);
        state.counters["meetings"] = static_cast<double>(meetings);
        state.counters["query_to_groups_ms_p50"] = search.p50;
        state.counters["query_to_groups_ms_p90"] = search.p90;
        state.counters["scope_ms_p90"] = redraw.scope.p90;
        state.counters["key_check_ms_p90"] = redraw.key.p90;
        state.counters["refresh_s"] = refreshSeconds;
        state.counters["refresh_stayed_ready"] = leftReady ? 0 : 1;
        state.counters["refresh_generation_rise"] = static_cast<double>(model.indexGeneration() - generation);
        state.counters["refresh_longest_gui_stall_ms"] = longestStall;
        std::cerr << fmt::format("query to groups p50 {:.2f} ms p90 {:.2f} ms\n", search.p50, search.p90)
                  << fmt::format("scope p90 {:.2f} ms, key check p90 {:.3f} ms\n", redraw.scope.p90, redraw.key.p90)
                  << fmt::format("unchanged refresh {:.2f} s, stayed ready {}, generation +{}, longest stall {:.1f} ms\n",
                                 refreshSeconds, !leftReady, model.indexGeneration() - generation, longestStall);
    }
    fs::remove_all(root);
}

BENCHMARK(BM_SemanticSearchModelAtScale)->Iterations(1)->Unit(benchmark::kSecond);

// The in-memory search alone, at the same scale, without files: a quick
// check of the index's scoring and selection. Meetings draw their passages
// from a pool of embedded passages of the same vocabulary, so the vectors
// have the density of real ones. Reports p50/p90 of `SemanticIndex::search`
// over all meetings, query embedding included, and the candidates' count.
void BM_SemanticIndexSearch(benchmark::State& state) {
    const std::size_t meetings = bench::environmentNumber("MIRVAK_BENCH_MEETINGS", 10'000);
    std::mt19937 random(12345);
    const std::vector<std::string> english = vocabulary(false, random);
    const std::vector<std::string> portuguese = vocabulary(true, random);
    const Zipf zipf(english.size());
    const HashedSentenceEmbedder embedder;
    struct Pooled {
        std::string text;
        std::vector<float> vector;
    };
    std::map<SemanticLanguage, std::vector<Pooled>> pool;
    for (const SemanticLanguage language : {SemanticLanguage::english, SemanticLanguage::portuguese}) {
        const auto& words = language == SemanticLanguage::english ? english : portuguese;
        for (int p = 0; p < 10'000; ++p) {
            std::string text;
            const int count = 28 + static_cast<int>(random() % 12);
            for (int w = 0; w < count; ++w) {
                text += (w ? " " : "") + words[zipf(random)];
            }
            if (auto vector = embedder.embed(text, language)) {
                pool[language].push_back({std::move(text), std::move(*vector)});
            }
        }
    }
    double nonZero = 0;
    for (const auto& passage : pool[SemanticLanguage::english]) {
        nonZero += static_cast<double>(std::count_if(passage.vector.begin(), passage.vector.end(),
                                                     [](float x) { return x != 0.0f; }));
    }
    state.counters["passage_nonzero_components"] = nonZero / static_cast<double>(pool[SemanticLanguage::english].size());
    std::cerr << fmt::format("non-zero components of a passage vector: {:.1f}\n",
                             nonZero / static_cast<double>(pool[SemanticLanguage::english].size()));
    SemanticIndex index;
    for (std::size_t m = 0; m < meetings; ++m) {
        const SemanticLanguage language = m % 10 == 9 ? SemanticLanguage::portuguese : SemanticLanguage::english;
        const auto& passages = pool[language];
        SemanticMeetingIndex meeting{Uuid::random().text(), "r", "model", {}};
        for (int c = 0; c < 100; ++c) {
            const Pooled& passage = passages[random() % passages.size()];
            meeting.chunks.push_back(
                {{"microphone", "r", c * 15.0, c * 15.0 + 14, passage.text, 30}, language, passage.vector});
        }
        index.replace(std::move(meeting));
    }
    const SemanticSearchOptions options(30, 0.12f, 3, 5);
    for (auto _ : state) {
        for (std::size_t words : {1, 5, 30}) {
            std::vector<double> times;
            std::vector<double> cpu;
            for (int q = 0; q < 40; ++q) {
                const auto& vocabulary = q % 10 == 9 ? portuguese : english;
                const std::string text = randomQuery(vocabulary, words, 20, 5'000, random);
                const auto started = Clock::now();
                const double cpuStarted = bench::processCpuSeconds();
                std::map<SemanticLanguage, SemanticQueryVector> queries;
                for (const SemanticLanguage language : {SemanticLanguage::english, SemanticLanguage::portuguese}) {
                    if (auto vector = embedder.embed(text, language)) {
                        queries[language] = SemanticQueryVector{std::move(*vector), 0.02f, 0.75f};
                    }
                }
                const auto results = index.search(queries, std::nullopt, options);
                times.push_back(seconds(Clock::now() - started) * 1000);
                cpu.push_back((bench::processCpuSeconds() - cpuStarted) * 1000);
                benchmark::DoNotOptimize(results);
            }
            const Percentiles latency = percentiles(times);
            const Percentiles cpuLatency = percentiles(cpu);
            state.counters[fmt::format("index_search_{}w_cpu_p50", words)] = cpuLatency.p50;
            state.counters[fmt::format("index_search_{}w_p50", words)] = latency.p50;
            state.counters[fmt::format("index_search_{}w_p90", words)] = latency.p90;
            std::cerr << fmt::format("index search {}w over {} passages: p50 {:.2f}  p90 {:.2f}  CPU p50 {:.2f} ms\n",
                                     words, index.passageCount(), latency.p50, latency.p90, cpuLatency.p50);
        }
    }
}

BENCHMARK(BM_SemanticIndexSearch)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace mirvak
