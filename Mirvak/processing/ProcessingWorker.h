#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

class Catalog;
class LLMTransport;
class ProcessingControl;
struct ProcessingJob;
struct ProcessingWorkerConfiguration;

// The processing worker run mode: `Mirvak --processing-worker
// <configuration file>`. Runs the one leased job the configuration names
// and exits:
//   0  the job succeeded; its processor published it in the catalog
//   1  the worker could not start (unreadable configuration, catalog, or
//      a lease this worker does not hold: the job is left untouched), or
//      the job failed (recorded as a failed attempt, retried after 30 s
//      while attempts remain)
//   2  the job was interrupted ("Processing stopped; work remains
//      queued"): given back to the queue without counting the attempt
//      (an API summary counts it, since its provider may have been paid)
//
// Standard input: the exact lines "pause", "resume" and "stop"; its end
// counts as "stop". Standard output: one compact JSON worker message per
// line, of the kinds "warning" (a transcription's warning, before the
// completion), "processing-complete" (the job id) and "error" (the
// failure's description).
//
// Threads: the main thread waits; the lease is renewed at once and then
// every 10 seconds (60-second lease) on a serial executor of its own, and
// a failed or refused renewal cancels the job; a thread reads standard
// input; the job runs on a thread of its own, which ends the process.
struct ProcessingWorker {
    static constexpr double leaseSeconds = 60;
    static constexpr double renewalInterval = 10;
    static constexpr double retryDelay = 30;

    [[noreturn]] static void run(const std::filesystem::path& configurationFile);

    // Picks and runs the processor of the job's kind, after checking that
    // the meeting still is the job's and permits transcription. Returns a
    // transcription's warning text. Throws the job's failure.
    static std::optional<std::string> runJob(const ProcessingJob& job,
                                             const ProcessingWorkerConfiguration& configuration,
                                             const std::shared_ptr<ProcessingControl>& control, Catalog& catalog);

    // An AI provider's summary job: the client of the job's configuration
    // (with the provider's stored key) over `transport`, run by the
    // provider summary processor.
    static void runAPISummary(const ProcessingJob& job, const std::shared_ptr<ProcessingControl>& control,
                              Catalog& catalog, const std::shared_ptr<LLMTransport>& transport);

    // Whether an interruption of this job counts as a failed attempt.
    static bool countsInterruptedAttempt(const ProcessingJob& job);
};

} // namespace mirvak
