// The catalog at library scale: 10,000 meetings with one 100-utterance
// revision each (1,000,000 utterance rows drawn from a fixed vocabulary).
//
//   build/bench/CatalogBench [--benchmark_filter=…]
//
// The library and its catalog are generated once per run in a temporary
// folder (set MIRVAK_BENCH_FOLDER to place it elsewhere) and removed at
// the end. Figures of interest: the median and 90th percentile of
// searches of one to three words and of a phrase, a refresh of the
// unchanged library, and claim and renew throughput of the job
// queue, also when most of a large queue has finished (the cost of a lease
// operation should not grow with the jobs stored). The queue cases need
// no library and can run alone (--benchmark_filter='Claim|Renew'); every
// lease operation commits with a sync of the log, so on a busy disk their
// wall time is mostly that wait, while in a memory folder
// (MIRVAK_BENCH_FOLDER=/dev/shm) it is the catalog's own work.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Sha256.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;
constexpr int kUtterancesPerMeeting = 100;
constexpr int kVocabularySize = 2'000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The machine's one-minute load average as the benchmark ends, shown beside
// its figures: on a shared machine they mean little without it.
void reportLoad(benchmark::State& state) {
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) {
        state.counters["load1"] = load[0];
    }
}

// Pronounceable words made from fixed syllables, the same on every run.
std::vector<std::string> makeVocabulary() {
    const char* onsets[] = {"b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z", "ch", "st"};
    const char* vowels[] = {"a", "e", "i", "o", "u", "ai", "ou", "é"};
    std::vector<std::string> words;
    std::mt19937 random(7);
    while (words.size() < kVocabularySize) {
        std::string word;
        int syllables = 1 + static_cast<int>(random() % 3);
        for (int s = 0; s < syllables; ++s) {
            word += onsets[random() % std::size(onsets)];
            word += vowels[random() % std::size(vowels)];
        }
        if (std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
    }
    return words;
}

// Word frequencies fall off as in natural text (Zipf, exponent 1).
class WordSource {
public:
    explicit WordSource(const std::vector<std::string>& vocabulary) : vocabulary_(vocabulary) {
        std::vector<double> weights;
        for (std::size_t rank = 1; rank <= vocabulary.size(); ++rank) {
            weights.push_back(1.0 / static_cast<double>(rank));
        }
        distribution_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
    }
    const std::string& next(std::mt19937& random) { return vocabulary_[distribution_(random)]; }

private:
    const std::vector<std::string>& vocabulary_;
    std::discrete_distribution<std::size_t> distribution_;
};

// A new folder inside MIRVAK_BENCH_FOLDER, else the temporary folder.
std::filesystem::path makeBenchFolder() {
    const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
    std::string pattern = (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                          "mirvak-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

struct Library {
    std::filesystem::path folder;
    std::unique_ptr<Archive> archive;
    std::unique_ptr<Catalog> catalog;
    std::vector<std::string> vocabulary = makeVocabulary();

    Library() {
        folder = makeBenchFolder();
        archive = std::make_unique<Archive>(folder / "library");

        auto start = Clock::now();
        std::atomic<int> next{0};
        std::vector<std::jthread> workers;
        for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w) {
            workers.emplace_back([&] {
                WordSource words(vocabulary);
                for (int index = next++; index < kMeetings; index = next++) {
                    std::mt19937 random(static_cast<unsigned>(index));
                    Meeting meeting("Meeting " + std::to_string(index), 0, {Source{"mic", "Microphone", "microphone"}});
                    meeting.startedAt = Date{1'700'000'000.0 + index * 3600.0};
                    meeting.state = SessionState::finalized;
                    std::filesystem::path meetingFolder = archive->create(meeting);
                    std::vector<TranscriptUtterance> utterances;
                    for (int u = 0; u < kUtterancesPerMeeting; ++u) {
                        std::string text;
                        int length = 6 + static_cast<int>(random() % 10);
                        for (int w = 0; w < length; ++w) {
                            text += (w ? " " : "") + words.next(random);
                        }
                        utterances.push_back({"u" + std::to_string(u), u * 4.0, u * 4.0 + 3.5, text, std::nullopt,
                                              std::nullopt});
                    }
                    TranscriptDocument document("r" + std::to_string(index), meeting.id(), "mic", "base.en", "en",
                                                std::move(utterances));
                    TranscriptArtifacts::save(document, meetingFolder);
                }
            });
        }
        workers.clear();
        std::cerr << "library of " << kMeetings << " meetings written in " << secondsSince(start) << " s\n";

        catalog = std::make_unique<Catalog>(folder / "catalog.sqlite");
        start = Clock::now();
        catalog->rebuild(*archive);
        std::cerr << "catalog rebuilt from it in " << secondsSince(start) << " s\n";
    }

    ~Library() {
        catalog.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Library& library() {
    static Library instance;
    return instance;
}

// Query words drawn either uniformly from the vocabulary (first argument
// 0: someone looking for a topic) or as often as they occur in the text
// (1: the very common words come up often and match hundreds of thousands
// of utterances, every one of which is scored). The second argument is the
// number of words, 1 to 3, or 0 for two words as a quoted phrase. Each
// case opens the catalog afresh, so that it starts with nothing kept in
// memory from the cases before it, as the application does when it starts;
// the searches of one case then follow each other as a user's do.
void BM_Search(benchmark::State& state) {
    Library& lib = library();
    lib.catalog = std::make_unique<Catalog>(lib.folder / "catalog.sqlite");
    WordSource frequent(lib.vocabulary);
    std::uniform_int_distribution<std::size_t> uniform(0, lib.vocabulary.size() - 1);
    auto word = [&](std::mt19937& random) -> const std::string& {
        return state.range(0) == 0 ? lib.vocabulary[uniform(random)] : frequent.next(random);
    };
    std::mt19937 random(11);
    std::vector<double> milliseconds;
    std::size_t hits = 0;
    for (auto _ : state) {
        std::string query;
        if (state.range(1) == 0) {
            query = "\"" + word(random) + " " + word(random) + "\"";
        } else {
            for (std::int64_t index = 0; index < state.range(1); ++index) {
                query += (index ? " " : "") + word(random);
            }
        }
        auto start = Clock::now();
        auto result = lib.catalog->search(query, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100);
        double elapsed = secondsSince(start);
        state.SetIterationTime(elapsed);
        milliseconds.push_back(elapsed * 1000);
        hits += result.size();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p90_ms"] = milliseconds[milliseconds.size() * 9 / 10];
    state.counters["hits_per_query"] = static_cast<double>(hits) / static_cast<double>(milliseconds.size());
    reportLoad(state);
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{0, 1}, {1, 2, 3, 0}})
    ->ArgNames({"frequent", "words"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// CPU time of every thread of the process, in seconds.
double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall time is the benchmark's own; cpu_s counts the reading threads too.
// The first refresh of a freshly opened catalog reads every folder (its
// wall time is first_s); the figures are those of the refreshes after it.
void BM_RefreshUnchangedLibrary(benchmark::State& state) {
    Library& lib = library();
    const auto first = Clock::now();
    lib.catalog->refresh(*lib.archive);
    state.counters["first_s"] = secondsSince(first);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCPUSeconds();
        lib.catalog->refresh(*lib.archive);
        cpu += processCPUSeconds() - before;
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    reportLoad(state);
}
BENCHMARK(BM_RefreshUnchangedLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

// Fills a catalog of its own with `total` transcription jobs in one
// transaction, as enqueue would store them; the oldest `finished` have
// succeeded, as after a library was processed once, and the rest wait.
std::unique_ptr<Catalog> queueCatalog(const std::string& name, std::int64_t total, std::int64_t finished) {
    // The queue cases need no library, so that they can run alone.
    struct QueueFolder {
        std::filesystem::path path = makeBenchFolder();
        ~QueueFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static QueueFolder folder;
    // The benchmark may run more than once; each run starts afresh.
    const std::filesystem::path file =
        folder.path / (name + "-" + std::to_string(total) + "-" + std::to_string(finished) + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(file.string() + suffix);
    }
    auto catalog = std::make_unique<Catalog>(file);
    catalog->execute("BEGIN IMMEDIATE");
    for (std::int64_t index = 0; index < total; ++index) {
        ProcessingJob job;
        job.request = ProcessingRequest(ProcessingKind::transcription, "M" + std::to_string(index), "/library/M",
                                        "mic", "input", "base.en", "model", "en");
        job.id = sha256Hex(job.request.identityRequest().canonicalJSON());
        job.maxAttempts = 3;
        job.createdAt = 1000.0 + static_cast<double>(index);
        job.availableAt = job.createdAt;
        if (index < finished) {
            job.state = ProcessingJobState::succeeded;
            job.attempts = 1;
        }
        catalog->execute("INSERT INTO processing_jobs(id,record) VALUES(?,?)",
                         {Catalog::Value::text(job.id), Catalog::Value::text(job.recordJSON())});
    }
    catalog->execute("COMMIT");
    return catalog;
}

// A queue of `range(0)` jobs of which the oldest `range(1)` have finished;
// each iteration claims the oldest runnable job and returns it (two
// operations).
void BM_ClaimAndReturn(benchmark::State& state) {
    auto catalog = queueCatalog("queue", state.range(0), state.range(1));
    double now = 20000;
    for (auto _ : state) {
        auto job = catalog->claimJob(now, 60);
        if (!job || !catalog->returnJob(job->id, *job->leaseToken, now)) {
            state.SkipWithError("no job to claim and return");
            break;
        }
        now += 1;
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reportLoad(state);
}
BENCHMARK(BM_ClaimAndReturn)
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({10000, 9000})
    ->ArgNames({"jobs", "finished"})
    ->Unit(benchmark::kMillisecond);

// The same queue; one job is leased and each iteration renews its lease.
void BM_Renew(benchmark::State& state) {
    auto catalog = queueCatalog("renew", state.range(0), state.range(1));
    auto job = catalog->claimJob(20000, 60);
    double now = 20000;
    for (auto _ : state) {
        if (!job || !catalog->renewJob(job->id, *job->leaseToken, now, 60)) {
            state.SkipWithError("lease lost");
            break;
        }
        now += 1;
    }
    state.SetItemsProcessed(state.iterations());
    reportLoad(state);
}
BENCHMARK(BM_Renew)
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({10000, 9000})
    ->ArgNames({"jobs", "finished"})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
