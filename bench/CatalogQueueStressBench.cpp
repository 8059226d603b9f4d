// The job queue under load from many processes, as processing workers use
// it: each worker process claims, renews and finishes jobs on one catalog
// file as fast as it can. Run by hand:
//
//   build/bench/CatalogQueueStressBench [--benchmark_filter=…]
//
// BM_SixteenWorkers runs 16 worker processes for a minute
// (MIRVAK_STRESS_SECONDS changes that). BM_WorkersDuringRebuild runs 12
// worker processes on the catalog of a library of 6,000 meetings with 100
// utterances each (600,000 utterance rows) while the catalog is rebuilt
// from it. Figures of interest: failed operations and failed renewals
// (both should be 0), the longest operation, and the rebuild's duration.
// Files go to a temporary folder (MIRVAK_BENCH_FOLDER places it elsewhere)
// removed at the end.
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Error.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <thread>

namespace mirvak {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds since the Unix epoch, passed as the current time to the queue operations. All worker
// processes read the same system clock, so the times they hand to the catalog are comparable;
// durations use the steady clock instead, which does not jump when the system time is set.
double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::filesystem::path temporaryFolder() {
    const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
    std::string pattern =
        (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "mirvak-stress-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and `pattern` then holds the name of the folder created.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

// Only the meeting ID varies between these requests, so callers make jobs distinct through it:
// "M0" to "M63" for the initial jobs, "W3-0", "W3-1" and so on for those worker 3 adds.
ProcessingRequest work(const std::string& meetingID) {
    return ProcessingRequest(ProcessingKind::transcription, meetingID, "/library/" + meetingID, "mic", "input",
                             "base.en", "model", "en");
}

// What one worker process counted, in memory shared with the parent.
struct WorkerResult {
    std::int64_t operations = 0;
    std::int64_t failures = 0;
    std::int64_t renewals = 0;
    std::int64_t failedRenewals = 0;
    // Renewals that came back false. One that threw counts under failures and failedRenewals
    // instead.
    std::int64_t lostLeases = 0;
    double longestOperation = 0;
    // A fixed array, because the heap buffer of a std::string would lie in the worker's own
    // memory, where the parent cannot read it.
    char firstError[160] = {};
};

// Lives in one mapping that parent and workers share. Each worker writes only the slot of its own
// index and the parent reads the slots after the workers have exited, so the counters need no
// atomics; `stop` is atomic because it is set while workers poll it. The array size is the upper
// limit for the number of workers.
struct Shared {
    std::atomic<bool> stop{false};
    WorkerResult results[32];
};

// One worker: claim a job, renew its lease twice, then complete, fail or
// return it; enqueue new work when nothing is runnable, list the queue now
// and then. Every operation is timed; every error is counted.
void runWorker(const std::filesystem::path& file, int index, Shared& shared, double seconds) {
    WorkerResult& result = shared.results[index];
    // Worker 0 is seeded with 1, worker 1 with 7920: each has its own sequence, the same on every
    // run.
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1u);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    // Opened here, after the fork, because an SQLite connection must not be carried from one
    // process into another.
    Catalog catalog(file);
    std::int64_t enqueued = 0;
    // Runs one catalog operation and books it in this worker's slot. An Error is counted and the
    // loop goes on; any other exception leaves runWorker and ends the process with status 1.
    // Failed operations count in `operations` and in the longest time as well, so `failures` is a
    // part of `operations`.
    auto timed = [&](bool renewal, const auto& operation) {
        const auto start = Clock::now();
        try {
            operation();
        } catch (const Error& error) {
            result.failures += 1;
            result.failedRenewals += renewal ? 1 : 0;
            if (result.firstError[0] == '\0') {
                // Copies at most 159 characters; the last byte keeps its initial zero and ends the
                // text.
                std::strncpy(result.firstError, error.description().c_str(), sizeof result.firstError - 1);
            }
        }
        result.operations += 1;
        result.renewals += renewal ? 1 : 0;
        result.longestOperation = std::max(result.longestOperation, secondsSince(start));
    };
    while (Clock::now() < end && !shared.stop.load()) {
        std::optional<ProcessingJob> job;
        timed(false, [&] { job = catalog.claimJob(wallClock(), 30); });
        // Also reached when the claim threw, since `job` then stays empty.
        if (!job) {
            timed(false, [&] {
                catalog.enqueue(work("W" + std::to_string(index) + "-" + std::to_string(enqueued++)), wallClock(), 10);
            });
            continue;
        }
        // Stays true when a renewal throws, as the assignment is then never made: the worker goes
        // on and still tries to finish the job. Only a renewal that returns false ends the work on
        // it.
        bool held = true;
        for (int renewal = 0; renewal < 2 && held; ++renewal) {
            timed(true, [&] { held = catalog.renewJob(job->id, *job->leaseToken, wallClock(), 30); });
        }
        if (!held) {
            result.lostLeases += 1;
            continue;
        }
        // Of four equally likely draws, 0 fails the job, 1 returns it, and 2 and 3 complete it, so
        // about half of the jobs held this long are completed.
        switch (random() % 4) {
        case 0:
            timed(false, [&] { catalog.failJob(job->id, *job->leaseToken, "stress", wallClock(), 0); });
            break;
        case 1:
            timed(false, [&] { catalog.returnJob(job->id, *job->leaseToken, wallClock()); });
            break;
        default:
            timed(false, [&] { catalog.completeJob(job->id, *job->leaseToken, wallClock()); });
            break;
        }
        if (random() % 16 == 0) {
            timed(false, [&] { catalog.processingJobs(); });
        }
    }
}

// Starts `count` worker processes on the catalog file.
std::vector<pid_t> startWorkers(const std::filesystem::path& file, int count, Shared& shared, double seconds) {
    std::vector<pid_t> workers;
    for (int index = 0; index < count; ++index) {
        // The child inherits the shared mapping at the same address, so the `shared` reference is
        // valid in both processes.
        pid_t pid = ::fork();
        if (pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid == 0) {
            int status = 0;
            // No exception may leave this block in the child: it would unwind into the child's
            // copy of the benchmark and run the parent's code a second time.
            try {
                runWorker(file, index, shared, seconds);
            } catch (const std::exception& error) {
                std::cerr << "worker " << index << ": " << error.what() << "\n";
                status = 1;
            }
            ::_exit(status);
        }
        workers.push_back(pid);
    }
    return workers;
}

// Returns once the last worker has exited. The order of waiting does not matter, as a worker that
// ended earlier stays waitable until its turn.
void awaitWorkers(const std::vector<pid_t>& workers) {
    for (pid_t pid : workers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

// Must be called before the workers are forked, since only a mapping that exists by then is
// inherited. The caller unmaps it.
Shared& sharedMemory() {
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::runtime_error("mmap failed");
    }
    // Constructs the object in the raw mapping, which sets the counters and `stop` to their
    // initial values.
    return *new (memory) Shared();
}

// Adds up the workers' counts and takes the maximum of their longest operations. Call it after
// awaitWorkers, when the slots no longer change.
void report(benchmark::State& state, const Shared& shared, int workers) {
    WorkerResult total;
    std::string firstError;
    for (int index = 0; index < workers; ++index) {
        const WorkerResult& result = shared.results[index];
        total.operations += result.operations;
        total.failures += result.failures;
        total.renewals += result.renewals;
        total.failedRenewals += result.failedRenewals;
        total.lostLeases += result.lostLeases;
        total.longestOperation = std::max(total.longestOperation, result.longestOperation);
        // Keeps the error of the lowest-numbered worker that had one, which need not be the
        // earliest in time.
        if (firstError.empty()) {
            firstError = result.firstError;
        }
    }
    state.counters["operations"] = static_cast<double>(total.operations);
    state.counters["failed"] = static_cast<double>(total.failures);
    state.counters["renewals"] = static_cast<double>(total.renewals);
    state.counters["failed_renewals"] = static_cast<double>(total.failedRenewals);
    state.counters["lost_leases"] = static_cast<double>(total.lostLeases);
    state.counters["longest_op_ms"] = total.longestOperation * 1000;
    if (!firstError.empty()) {
        std::cerr << "first error: " << firstError << "\n";
    }
}

double stressSeconds() {
    const char* text = std::getenv("MIRVAK_STRESS_SECONDS");
    // Text that does not start with a number gives 0, and the workers then stop before their first
    // claim.
    return text ? std::strtod(text, nullptr) : 60;
}

void BM_SixteenWorkers(benchmark::State& state) {
    constexpr int kWorkers = 16;
    const std::filesystem::path folder = temporaryFolder();
    const std::filesystem::path file = folder / "catalog.sqlite";
    {
        // The enclosing block closes this catalog before the workers are forked, so they inherit
        // no open connection.
        Catalog catalog(file);
        for (int index = 0; index < 64; ++index) {
            catalog.enqueue(work("M" + std::to_string(index)), wallClock(), 10);
        }
    }
    Shared& shared = sharedMemory();
    for (auto _ : state) {
        awaitWorkers(startWorkers(file, kWorkers, shared, stressSeconds()));
    }
    report(state, shared, kWorkers);
    ::munmap(&shared, sizeof(Shared));
    std::filesystem::remove_all(folder);
}
// The counters are not reset between iterations, so with more than one they would be sums over all
// of them. Real time is used because the work happens in child processes, which the parent's CPU
// time leaves out.
BENCHMARK(BM_SixteenWorkers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A library of 6,000 meetings with one 100-utterance revision each.
void writeLibrary(const Archive& archive) {
    constexpr int kMeetings = 6'000;
    constexpr int kUtterances = 100;
    const char* words[] = {"budget", "review", "plan", "launch", "team", "design", "customer", "quarter",
                           "risk",   "hiring", "road", "map",    "goal", "metric", "support",  "release"};
    // Hands each index to exactly one thread; a thread ends when it draws one past the last
    // meeting.
    std::atomic<int> next{0};
    // Declared after `next` and `words`, so it is destroyed first: its threads are joined while
    // what they refer to still exists, and none is left running when the caller forks.
    std::vector<std::jthread> writers;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w) {
        writers.emplace_back([&] {
            for (int index = next++; index < kMeetings; index = next++) {
                // Seeded by meeting, not by thread, so the text of a meeting does not depend on
                // which thread writes it.
                std::mt19937 random(static_cast<unsigned>(index));
                Meeting meeting("Meeting " + std::to_string(index), 0, {Source{"mic", "Microphone", "microphone"}});
                meeting.startedAt = Date{1'700'000'000.0 + index * 3600.0};
                meeting.state = SessionState::finalized;
                std::filesystem::path meetingFolder = archive.create(meeting);
                std::vector<TranscriptUtterance> utterances;
                for (int u = 0; u < kUtterances; ++u) {
                    std::string text;
                    for (int word = 0; word < 10; ++word) {
                        text += (word ? " " : "") + std::string(words[random() % std::size(words)]);
                    }
                    utterances.push_back(
                        {"u" + std::to_string(u), u * 4.0, u * 4.0 + 3.5, text, std::nullopt, std::nullopt});
                }
                TranscriptArtifacts::save(TranscriptDocument("r" + std::to_string(index), meeting.id(), "mic",
                                                             "base.en", "en", std::move(utterances)),
                                          meetingFolder);
            }
        });
    }
}

void BM_WorkersDuringRebuild(benchmark::State& state) {
    constexpr int kWorkers = 12;
    const std::filesystem::path folder = temporaryFolder();
    const std::filesystem::path file = folder / "catalog.sqlite";
    Archive archive(folder / "library");
    writeLibrary(archive);
    Catalog catalog(file);
    // Fills the catalog first, so that the timed rebuild below works on one that already has its
    // rows.
    catalog.rebuild(archive);
    for (int index = 0; index < 64; ++index) {
        catalog.enqueue(work("M" + std::to_string(index)), wallClock(), 10);
    }
    Shared& shared = sharedMemory();
    double rebuildSeconds = 0;
    for (auto _ : state) {
        // The hour is only an upper limit; normally `stop` ends the workers.
        std::vector<pid_t> workers = startWorkers(file, kWorkers, shared, 3600);
        // The workers get going first; the rebuild then replaces every row.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Only the rebuild falls into rebuild_s; the iteration's own time also includes the two
        // pauses and the wait for the workers.
        const auto start = Clock::now();
        catalog.rebuild(archive);
        rebuildSeconds = secondsSince(start);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Has to come before the wait, which would otherwise last until the workers' hour is over.
        // Each worker finishes its current round before it looks at the flag.
        shared.stop = true;
        awaitWorkers(workers);
    }
    report(state, shared, kWorkers);
    state.counters["rebuild_s"] = rebuildSeconds;
    ::munmap(&shared, sizeof(Shared));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WorkersDuringRebuild)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace mirvak
