// The desktop search index over a library of 10,000 finished meetings, each
// with a 400-utterance transcript and every third with a summary, all
// written with the real writers into a temporary folder:
// - RunAfterOneChange: one meeting gains a transcript revision, then a run;
//   "changed_ms" is that meeting's record, index write and cache commit;
//   "read_ms", "index_ms" and "cache_ms" are the run's reading, index and
//   cache-writing times.
// - RunWithNothingChanged: a run right after a completed one; "index_calls"
//   must stay 0.
// - FullRebuild/transcript:0|1: removeAll, then a run; wall and CPU time,
//   "index_MB", "peak_RSS_MB", and "cache_write_s", the share spent
//   writing the whole cache at each commit; "documents_read_s" adds up the
//   reading threads' times; "load" is the machine's load average.
// - InitialResultSet/<query> and ResultMetas in process and over one real
//   session-bus round trip to the provider process ("Mirvak
//   --search-provider"); p90 over the repetitions.
#include "Mirvak/search/DesktopSearchProvider.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/surfaces/DesktopSearchIndex.h"
#include "MirvakCore/surfaces/DesktopSearchIndexer.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ProcessFigures.h"
#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 10,000 unless MIRVAK_BENCH_MEETINGS names another count (a loaded
// machine, a quick look).
const int meetingCount = [] {
    // An unset variable, text that is not a number, "0" and "-5" all give 10000, since atoi
    // returns 0 for unreadable text and the last line accepts positive counts only. "500" gives
    // 500.
    const char* text = std::getenv("MIRVAK_BENCH_MEETINGS");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 10000;
}();
constexpr int utterancesPerTranscript = 400;

// The floating-point duration keeps fractions, so 1,500 ms comes out as 1.5 and no duration_cast
// is needed.
double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Times what an indexer run spends writing the cache and inside the index.
class TimedIndex final : public DesktopSearchIndexing {
public:
    explicit TimedIndex(std::shared_ptr<DesktopSearchIndexing> inner) : inner_(std::move(inner)) {}
    // The time and the count are added after the inner call returns, so a call that throws leaves
    // both as they were.
    void index(const std::vector<DesktopSearchRecord>& records) override {
        const auto start = Clock::now();
        inner_->index(records);
        indexTime += Clock::now() - start;
        ++calls;
    }
    // Counted but not timed: a run that merely deletes still shows up in `calls`, while
    // `indexTime` stays that of index().
    void deleteIdentifiers(const std::vector<std::string>& identifiers) override {
        inner_->deleteIdentifiers(identifiers);
        ++calls;
    }
    // Passed on without being counted, so `calls` says nothing about clearing a whole domain.
    void deleteAll(const std::string& domain) override { inner_->deleteAll(domain); }
    Clock::duration indexTime{};
    int calls = 0;

private:
    std::shared_ptr<DesktopSearchIndexing> inner_;
};

class TimedIndexer final : public DesktopSearchIndexer {
public:
    // The base class is initialised before the members, so it must get a copy of `index` and the
    // member the moved pointer. Moving it into the base would leave `index_` null, and index()
    // dereferences it.
    TimedIndexer(std::shared_ptr<TimedIndex> index, fs::path cache)
        : DesktopSearchIndexer(index, std::move(cache), "en_US", "UTC"), index_(std::move(index)) {}
    // Replaces the base's saving step only to put a clock around it. The sum grows with each cache
    // write, so a run that writes twice adds both.
    void saveCache(const DesktopSearchIndexCache& cache) override {
        const auto start = Clock::now();
        DesktopSearchIndexer::saveCache(cache);
        cacheTime += Clock::now() - start;
    }
    DesktopSearchRecordInput recordInput(const DesktopSearchIndexEntry& entry, bool include,
                                     std::vector<std::string>& problems) override {
        const auto start = Clock::now();
        DesktopSearchRecordInput input = DesktopSearchIndexer::recordInput(entry, include, problems);
        // Runs on the run's reading threads too: the sum of their times.
        const std::lock_guard guard(readMutex_);
        // The end time is taken with the lock held, so a wait for another reader's update counts
        // as reading time. The reading itself happens before the lock and stays parallel.
        readTime += Clock::now() - start;
        return input;
    }
    TimedIndex& index() { return *index_; }
    // Called between runs, so that the sums belong to the next run alone. It takes no lock, so no
    // reading thread may be at work meanwhile.
    void reset() {
        cacheTime = readTime = Clock::duration{};
        index_->indexTime = Clock::duration{};
        index_->calls = 0;
    }
    Clock::duration cacheTime{};
    Clock::duration readTime{};

private:
    std::shared_ptr<TimedIndex> index_;
    std::mutex readMutex_;
};

// Spells a number in base 12, one syllable a digit, lowest digit first: 13 is 1 and 1, "lolo", and
// 4999 is 7, 8, 10, 2, "danpezomi". The loop body runs once even for 0, which gives "ka" rather
// than an empty word. No syllable begins another, so different numbers give different words.
std::string word(std::uint32_t n) {
    static const char* syllables[] = {"ka", "lo", "mi", "ren", "ta", "vo", "shi", "dan", "pe", "ru", "zo", "fi"};
    std::string text;
    do {
        text += syllables[n % 12];
        n /= 12;
    } while (n > 0);
    return text;
}

// The library, written once per process.
struct Library {
    Library() {
        // In $TMPDIR when set: the library takes gigabytes.
        std::string pattern = (fs::temp_directory_path() / "mirvak-desktop-search-bench.XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself, so the string holds the real folder
        // name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("The benchmark's folder could not be made in " + pattern);
        }
        root = pattern;
        data = root / "share";
        // A fixed seed gives the same words on each start, so figures from two runs with the same
        // meeting count compare the same texts.
        std::uint32_t seed = 7;
        const auto next = [&seed] {
            // Unsigned arithmetic wraps modulo 2^32. The shift drops the low eight bits, which
            // repeat after short periods in a generator of this kind.
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int m = 0; m < meetingCount; ++m) {
            // The number fills the last group with leading zeros, so meeting 42 ends in
            // "000000000042" and each identifier has the same length.
            const std::string id = fmt::format("3C4B5A69-0000-4A5B-9C8D-{:012d}", m);
            // The identifier and the finalized state are set in the JSON form, and the meeting is
            // then read back from it.
            nlohmann::json manifest = Meeting("Meeting " + word(static_cast<std::uint32_t>(m)), 0, {}).toJSON();
            manifest["id"] = id;
            manifest["state"] = "finalized";
            Meeting meeting = Meeting::fromJSON(manifest);
            // Meetings start one hour apart: meeting 2 begins at 1700007200.
            meeting.startedAt = Date{1700000000.0 + m * 3600.0};
            const fs::path folder = root / "Library" / id;
            fs::create_directories(folder);
            std::vector<TranscriptUtterance> lines;
            for (int u = 0; u < utterancesPerTranscript; ++u) {
                TranscriptUtterance line;
                line.id = "u" + std::to_string(u);
                // One utterance every 4 s, each 3.5 s long. The last, number 399, runs from 1596
                // to 1599.5 and so fits the 1600 given with the entry below.
                line.start = u * 4.0;
                line.end = u * 4.0 + 3.5;
                line.speaker = u % 2 == 0 ? "Ana" : "Bo";
                for (int w = 0; w < 12; ++w) {
                    line.text += word(next() % 5000) + " ";
                }
                // Each transcript holds "budget" once, which makes it the query that matches the
                // whole library. The space after each random word keeps it a word of its own.
                line.text += u == 0 ? "budget" : "";
                // Only the middle meeting gets this word, number 5000 of 10,000, for a query with
                // a single match. No syllable contains a "b", so the random words can spell
                // neither this nor "budget".
                if (m == meetingCount / 2 && u == 10) {
                    line.text += " zanzibar";
                }
                lines.push_back(std::move(line));
            }
            TranscriptArtifacts::save(TranscriptDocument("r1", id, "app", "m", "en", std::move(lines)), folder);
            // Meetings 0, 3, 6 and so on: 3,334 of 10,000. The summaries draw from the same random
            // sequence as the transcripts, so another rule here would change the words of later
            // meetings too.
            if (m % 3 == 0) {
                SummaryDocument summary;
                summary.id = "s1";
                summary.meetingID = id;
                summary.createdAt = Date{1700000000.0 + m * 3600.0 + 60};
                summary.title = "Notes";
                summary.overview.text = "The team went over the plan and the " + word(next() % 5000) + ".";
                SummaryClaim scope;
                scope.text = "Scope of the " + word(next() % 5000);
                SummaryClaim hiring;
                hiring.text = "Hiring";
                summary.topics = {scope, hiring};
                SummaryArtifacts::save(summary, folder);
            }
            // Entries are added in order of `m`, so the position in the vector is the meeting's
            // number.
            entries.push_back({folder, meeting, 1600});
        }
    }
    ~Library() {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Lies under `data`, which ProviderOnBus hands to the provider as XDG_DATA_HOME. The two must
    // stay in step for the provider to read the index written here.
    fs::path indexFile() const { return DesktopSearchIndex::location(data / "Mirvak"); }
    fs::path cacheFile() const { return root / "spotlight-index.json"; }

    // Each call opens another writer, but on the same index and cache files, so what one indexer
    // removes or writes is gone or changed for the others too.
    std::unique_ptr<TimedIndexer> indexer() {
        auto index = std::make_shared<TimedIndex>(
            std::shared_ptr<DesktopSearchIndexing>(DesktopSearchIndex::openForWriting(indexFile())));
        return std::make_unique<TimedIndexer>(index, cacheFile());
    }

    fs::path root;
    fs::path data;
    std::vector<DesktopSearchIndexEntry> entries;
};

Library& library() {
    // Never destroyed while the benchmarks run; its folder (gigabytes) goes
    // when the process ends.
    static Library* const shared = [] {
        auto* made = new Library();
        // Exit handlers run in reverse order of registration. indexedLibrary() calls library()
        // while making its own static indexer, so that indexer is destroyed, and its index
        // released, before the folder is deleted.
        std::atexit([] { delete &library(); });
        return made;
    }();
    return *shared;
}

// A completed run over the whole library, as an indexed library is.
TimedIndexer& indexedLibrary() {
    static std::unique_ptr<TimedIndexer> indexer = [] {
        auto made = library().indexer();
        // Clears what FullRebuild left in the shared files, whose last run leaves transcripts out,
        // so that the run below indexes all meetings with them.
        made->removeAll();
        made->synchronize(library().entries, true, Date::now(), {});
        return made;
    }();
    return *indexer;
}

void FullRebuild(benchmark::State& state) {
    Library& shared = library();
    const bool includeTranscript = state.range(0) != 0;
    auto indexer = shared.indexer();
    for (auto _ : state) {
        indexer->reset();
        // Inside the timed loop, so the rebuild's wall time includes clearing the old index.
        indexer->removeAll();
        indexer->synchronize(shared.entries, includeTranscript, Date::now(), {});
    }
    // The "-wal" file is SQLite's write-ahead log, which can hold data not yet moved into the main
    // file. Both sizes are read while `indexer` is still open, since SQLite normally deletes the
    // log when the last connection closes and file_size throws for a missing file.
    state.counters["index_MB"] = static_cast<double>(fs::file_size(shared.indexFile())
                                                     + fs::file_size(shared.indexFile().string() + "-wal"))
                                 / 1e6;
    state.counters["peak_RSS_MB"] = bench::peakRssMegabytes();
    state.counters["cache_write_s"] = seconds(indexer->cacheTime);
    state.counters["index_write_s"] = seconds(indexer->index().indexTime);
    state.counters["documents_read_s"] = seconds(indexer->readTime);
    state.counters["load"] = bench::loadAverage();
}
// Benchmarks run in order of registration by default, and this one must come before those using
// indexedLibrary(): it rewrites the same files, and transcript:0, run second, leaves an index
// without transcripts.
BENCHMARK(FullRebuild)->ArgName("transcript")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void RunAfterOneChange(benchmark::State& state) {
    TimedIndexer& indexer = indexedLibrary();
    int revision = 2;
    double changed = 0;
    double read = 0;
    double written = 0;
    double cached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Steps through the library by 37: revision 2 changes meeting 74, revision 3 meeting 111.
        // The remainder keeps the position valid in a small library: with 100 meetings, revision 3
        // changes meeting 11.
        const DesktopSearchIndexEntry& entry = library().entries[static_cast<std::size_t>(revision * 37 % meetingCount)];
        TranscriptUtterance line;
        line.id = "u1";
        line.start = 1;
        line.end = 2;
        line.text = "a new revision " + std::to_string(revision);
        // The increment comes last, so the meeting, the text and the revision name all use the
        // same number. Saved with the timer paused, as writing the transcript is not part of the
        // run.
        TranscriptArtifacts::save(
            TranscriptDocument("r" + std::to_string(revision++), entry.meeting.id(), "app", "m", "en", {line}),
            entry.directory);
        indexer.reset();
        state.ResumeTiming();
        indexer.synchronize(library().entries, true, Date::now(), {});
        // Two cache writes: the batch's commit and the run's end; one is the
        // meeting's.
        changed += seconds(indexer.readTime + indexer.index().indexTime) + seconds(indexer.cacheTime) / 2;
        read += seconds(indexer.readTime);
        written += seconds(indexer.index().indexTime);
        cached += seconds(indexer.cacheTime);
    }
    // Turns summed seconds into milliseconds, and the flag divides by the iterations: 0.05 s over
    // 10 runs is reported as 5.
    const auto average = [](double total) { return benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations); };
    state.counters["changed_ms"] = average(changed);
    state.counters["read_ms"] = average(read);
    state.counters["index_ms"] = average(written);
    state.counters["cache_ms"] = average(cached);
}
BENCHMARK(RunAfterOneChange)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void RunWithNothingChanged(benchmark::State& state) {
    TimedIndexer& indexer = indexedLibrary();
    int calls = 0;
    for (auto _ : state) {
        indexer.reset();
        indexer.synchronize(library().entries, true, Date::now(), {});
        // reset() zeroes the count before each run, so the calls are added up here and a single
        // stray call in any of the runs shows.
        calls += indexer.index().calls;
    }
    state.counters["index_calls"] = calls;
}
BENCHMARK(RunWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A word in every meeting, a word in one, and three short terms that are the words for 0, 1 and 2
// and also begin many longer ones. The benchmarks pick by position, so another query also needs
// both DenseRange calls widened.
const std::vector<std::vector<std::string>> queries = {{"budget"}, {"zanzibar"}, {"ka", "lo", "mi"}};

// Takes the value at nine tenths of the sorted positions, rounded down: for 20 repetitions 0.9 *
// 19 = 17.1, so position 17, the 18th smallest. Needs at least one value.
double p90(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(0.9 * static_cast<double>(sorted.size() - 1))];
}

void InitialResultSet(benchmark::State& state) {
    // Called for its effect: the index must be filled before a reader is opened on it.
    indexedLibrary();
    auto reader = DesktopSearchIndex::openForReading(library().indexFile());
    const auto& terms = queries[static_cast<std::size_t>(state.range(0))];
    std::size_t found = 0;
    for (auto _ : state) {
        found = reader->search(terms).size();
    }
    state.counters["results"] = static_cast<double>(found);
    state.counters["load"] = bench::loadAverage();
}
// Each repetition yields one mean over its iterations, so the p90 is taken over 20 means and not
// over single searches.
BENCHMARK(InitialResultSet)->ArgName("query")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(20)
    ->ComputeStatistics("p90", p90)->ReportAggregatesOnly();

void ResultMetas(benchmark::State& state) {
    indexedLibrary();
    auto reader = DesktopSearchIndex::openForReading(library().indexFile());
    const std::vector<std::string> ids = reader->search({"budget"});
    // Needs at least five hits. The search is done before the loop, which times only the lookup of
    // the details.
    const std::vector<std::string> five(ids.begin(), ids.begin() + 5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader->metas(five));
    }
}
BENCHMARK(ResultMetas)->Unit(benchmark::kMillisecond)->Repetitions(20)->ComputeStatistics("p90", p90)
    ->ReportAggregatesOnly();

// The provider process on a private bus, over the indexed library.
struct ProviderOnBus {
    ProviderOnBus() {
        // The index is complete before the provider starts, so the first call over the bus already
        // sees the whole library.
        indexedLibrary();
        bench::offscreenApplication();
        ChildProcess::Options options;
        options.executable = MIRVAK_BENCH_EXECUTABLE;
        options.arguments = {"--search-provider", "--idle-seconds", "600"};
        // The provider inherits the environment except for two values: the private bus keeps it
        // off the user's session, and the data folder points it at the benchmark's library.
        auto environment = ChildProcess::currentEnvironment();
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        environment["XDG_DATA_HOME"] = library().data.string();
        options.environment = environment;
        options.standardOutput = ChildProcess::Stream::null;
        provider = std::make_unique<ChildProcess>(options);
        caller = bus.connect("caller");
        // A call sent before the name is registered would have no provider to answer it. Waiting
        // here also keeps the process's start out of the timed loops.
        while (!caller.interface()->isServiceRegistered(DesktopSearchProvider::serviceName)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    QDBusMessage call(const char* method, const QList<QVariant>& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(DesktopSearchProvider::serviceName,
                                                              DesktopSearchProvider::objectPath,
                                                              DesktopSearchProvider::interfaceName, method);
        message.setArguments(arguments);
        // Blocks for up to 30 s. A failure or timeout comes back as an error message rather than
        // an exception, which is why the loops check the reply's type.
        return caller.call(message, QDBus::Block, 30000);
    }
    test::PrivateBus bus;
    std::unique_ptr<ChildProcess> provider;
    // QDBusConnection has no default constructor, so the member starts as an unconnected
    // placeholder until the constructor's body assigns the real connection.
    QDBusConnection caller{QString()};
};

ProviderOnBus& provider() {
    // Made on first use and shared by both bus benchmarks and all their repetitions, so they talk
    // to one process that is already running.
    static ProviderOnBus* const shared = new ProviderOnBus();
    return *shared;
}

QStringList qt(const std::vector<std::string>& texts) {
    QStringList result;
    for (const std::string& text : texts) {
        result.append(QString::fromStdString(text));
    }
    return result;
}

void InitialResultSetOverBus(benchmark::State& state) {
    ProviderOnBus& bus = provider();
    const QStringList terms = qt(queries[static_cast<std::size_t>(state.range(0))]);
    for (auto _ : state) {
        // The braces make a list of one argument holding all the terms as a string array, not one
        // argument for each term.
        const QDBusMessage reply = bus.call("GetInitialResultSet", {terms});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // SkipWithError only marks the run as failed; the return is what leaves the function.
            state.SkipWithError(reply.errorMessage().toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(InitialResultSetOverBus)->ArgName("query")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)
    ->Repetitions(20)->ComputeStatistics("p90", p90)->ReportAggregatesOnly();

void ResultMetasOverBus(benchmark::State& state) {
    ProviderOnBus& bus = provider();
    const QDBusMessage found = bus.call("GetInitialResultSet", {QStringList{"budget"}});
    // value(0) and mid(0, 5) accept a missing argument or a short list and give whatever
    // identifiers there are.
    const QStringList five = found.arguments().value(0).toStringList().mid(0, 5);
    for (auto _ : state) {
        const QDBusMessage reply = bus.call("GetResultMetas", {five});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError(reply.errorMessage().toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(ResultMetasOverBus)->Unit(benchmark::kMillisecond)->Repetitions(20)->ComputeStatistics("p90", p90)
    ->ReportAggregatesOnly();

} // namespace
} // namespace mirvak
