#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "MirvakCore/processing/SummaryPreferences.h"

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace mirvak {

// A value or the error that took its place.
template <class Value>
using ProcessingOutcome = std::variant<Value, std::exception_ptr>;
// The outcome of an operation without a value.
struct ProcessingDone {};

// The job queue as the processing coordinator reaches it. Each operation
// runs on the queue's own serialised executor and answers once, on a thread
// of the queue's choosing, with its value or an error whose description
// the user sees.
class ProcessingScheduling {
public:
    struct Refresh {
        std::vector<ProcessingJob> jobs;
        std::vector<std::string> problems;
        std::set<std::string> requestedMeetingIDs;
    };
    template <class Value>
    using Reply = std::function<void(ProcessingOutcome<Value>)>;

    virtual ~ProcessingScheduling() = default;

    // Records the selections the next claim uses; with `planning`, also
    // plans jobs for the library's meetings.
    virtual void refresh(const ProcessingPreferences& preferences, bool planning, Reply<Refresh> reply) = 0;
    // Queues a summary of one speaker's part; answers the new job's id.
    virtual void requestSpeakerSummary(const ArchiveEntry& entry, const std::string& speakerID,
                                       const SummaryPreferences& summary, bool confirmed,
                                       Reply<std::string> reply) = 0;
    // Leases the next runnable job; none when nothing may run.
    virtual void claim(Reply<std::optional<ProcessingJob>> reply) = 0;
    virtual void returnJob(const ProcessingJob& job, Reply<ProcessingDone> reply) = 0;
    virtual void retry(const std::string& jobID, Reply<ProcessingDone> reply) = 0;
    // A non-zero status of a leased job is recorded as a failed attempt.
    virtual void workerExited(const ProcessingJob& job, int status, Reply<ProcessingDone> reply) = 0;
};

// Launches and commands the one processing worker.
class ProcessingRunning {
public:
    virtual ~ProcessingRunning() = default;
    // Throws when a worker already runs, the job holds no lease, or the
    // launch fails. `onExit` is called once with the exit status, on any
    // thread.
    virtual void start(const ProcessingJob& job, const ProcessingPreferences& preferences,
                       std::function<void(int status)> onExit) = 0;
    // "pause", "resume" or "stop"; ignored without a worker.
    virtual void send(const std::string& command) = 0;
    // Sends "stop" and closes the worker's input; nothing without a worker.
    virtual void stop() = 0;
};

} // namespace mirvak
