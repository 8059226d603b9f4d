// The drain of `CloudUploadQueue`: the runner that takes the pending jobs
// one at a time, in list order as they fall due, has the package builder
// prepare or re-check each job's package, hands it to the destination's
// uploader and records checkpoints, the receipt or the failure.
//
// The thread's own work (the builder, the uploader, the sleep) runs off
// the executor; every look at the state is one executor job that first
// checks the generation the drain was started under.
#include "Mirvak/cloud/CloudUploadQueue.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/Error.h"

#include <algorithm>
#include <utility>

namespace mirvak {

namespace {

const char* const approveDestination = "Approve this destination before retrying the upload.";
const char* const invalidProgress = "The cloud provider returned invalid progress.";
const char* const unsaved = "The cloud queue could not be saved. Uploads have stopped.";
const char* const generic =
    "The backup could not complete. Check the destination, then retry. Your local recording is unchanged.";

// The runner's waits between due retries stay within these bounds, so a due
// retry starts at most about a second late.
constexpr double shortestSleep = 0.05;
constexpr double longestSleep = 1.0;

} // namespace

void CloudUploadQueue::runDrain(const Uuid& generation, std::stop_token stop) {
    try {
        for (;;) {
            const Step step = onExecutor([&] { return nextStep(generation, stop); });
            if (step.kind == Step::Kind::sleep) {
                // A stop here came from `stopDrain`, which let go of the
                // drain already.
                if (!clock_->sleep(step.seconds, stop)) {
                    return;
                }
                continue;
            }
            const Step::Kind outcome =
                step.kind == Step::Kind::attempt ? runAttempt(generation, stop, step) : step.kind;
            if (outcome == Step::Kind::end || outcome == Step::Kind::retire) {
                break;
            }
        }
        // Another process's drain may take up the jobs now. A drain of this
        // process started meanwhile waits for this thread, so it claims
        // afresh.
        onExecutor([this] { drainClaim_.reset(); });
    } catch (...) {
        // Only the executor refusing work, or a queue file that can no
        // longer be read, gets here.
    }
}

CloudUploadQueue::Step::Kind CloudUploadQueue::endDrain(const Uuid& generation) {
    // In the same executor job that found the drain over: an operation that
    // runs right after must see no drain and start one. A newer drain's
    // handle is not ours to clear.
    if (generation_ == generation) {
        drain_.reset();
    }
    return Step::Kind::end;
}

CloudUploadQueue::Step CloudUploadQueue::nextStep(const Uuid& generation, const std::stop_token& stop) {
    if (generation_ != generation || stop.stop_requested()) {
        endDrain(generation);
        return {};
    }
    try {
        loadIfNeeded(false);
    } catch (...) {
        endDrain(generation);
        return {};
    }
    const Date now = clock_->now();
    // The first due job in list order; a job waiting for its retry holds
    // back none after it.
    const auto due = std::find_if(state_.jobs.begin(), state_.jobs.end(), [&](const CloudUploadJob& job) {
        return job.phase == CloudUploadPhase::pending && (!job.retryAt || *job.retryAt <= now);
    });
    if (due == state_.jobs.end()) {
        std::optional<Date> earliest;
        for (const CloudUploadJob& job : state_.jobs) {
            if (job.phase == CloudUploadPhase::pending && job.retryAt && (!earliest || *job.retryAt < *earliest)) {
                earliest = job.retryAt;
            }
        }
        // Jobs under way with no claim here are another process's drain's.
        // While it works, look again in a while, so that its progress and
        // its end are seen here; once its claim is free (it ended, or died
        // part way), whatever it left under way is this drain's to finish.
        const bool othersUnderWay =
            !drainClaim_ && std::any_of(state_.jobs.begin(), state_.jobs.end(), [](const CloudUploadJob& job) {
                return job.phase == CloudUploadPhase::preparing || job.phase == CloudUploadPhase::uploading;
            });
        if (othersUnderWay) {
            bool claimed = false;
            try {
                claimed = claimDrain();
            } catch (...) {
                claimed = false;
            }
            if (claimed) {
                // Those jobs are pending again: choose afresh.
                return nextStep(generation, stop);
            }
            if (!earliest) {
                Step wait;
                wait.kind = Step::Kind::sleep;
                wait.seconds = longestSleep;
                return wait;
            }
        }
        if (!earliest) {
            endDrain(generation);
            return {};
        }
        Step sleep;
        sleep.kind = Step::Kind::sleep;
        sleep.seconds = std::clamp(earliest->secondsSince1970 - now.secondsSince1970, shortestSleep, longestSleep);
        return sleep;
    }

    if (!drainClaim_) {
        bool claimed = false;
        try {
            claimed = claimDrain();
        } catch (...) {
            claimed = false;
        }
        if (!claimed) {
            // Another process drains: look again in a while.
            Step wait;
            wait.kind = Step::Kind::sleep;
            wait.seconds = longestSleep;
            return wait;
        }
        // The claim may have made jobs pending again: choose afresh.
        return nextStep(generation, stop);
    }

    Step attempt;
    attempt.kind = Step::Kind::attempt;
    attempt.index = static_cast<std::size_t>(due - state_.jobs.begin());
    attempt.uploader = uploaderFor(due->destination);
    // The gate: no work, and no attempt counted, for a destination that is
    // not the consented one or that nothing uploads to.
    if (!matchesCurrentDestination(*due) || !attempt.uploader) {
        Step handled;
        handled.kind = handleFailure(generation, due->id,
                                     std::make_exception_ptr(CloudUploadError::invalid(approveDestination)));
        return handled;
    }
    CloudUploadJob& job = *due;
    job.attempts += 1;
    job.phase = CloudUploadPhase::preparing;
    job.problem.reset();
    job.retryAt.reset();
    attempt.job = job;
    try {
        persist();
    } catch (...) {
        Step handled;
        handled.kind = handleFailure(generation, attempt.job.id, std::current_exception());
        return handled;
    }
    return attempt;
}

CloudUploadQueue::Step::Kind CloudUploadQueue::runAttempt(const Uuid& generation, const std::stop_token& stop,
                                                          const Step& step) {
    const CloudUploadJob& chosen = step.job;
    const std::string& jobID = chosen.id;
    try {
        builder_->validate(chosen.source, chosen.meetingID);
        // A package once made is only ever re-checked, never made again:
        // an upload that resumes must send the very bytes it began with.
        CloudPreparedPackage package;
        if (chosen.package) {
            builder_->check(*chosen.package, jobID, stop);
            package = *chosen.package;
        } else {
            package = builder_->prepare(chosen.source, chosen.meetingID, jobID, stop);
        }
        const CloudUploadJob sent =
            onExecutor([&] { return recordPackage(generation, stop, step.index, jobID, package); });

        const CloudUploading::Progress progress = [&](const CloudUploadCheckpoint& checkpoint) {
            onExecutor([&] { recordCheckpoint(generation, stop, step.index, jobID, checkpoint); });
        };
        const CloudUploadReceipt receipt = step.uploader->upload(package, sent, progress, stop);

        if (!onExecutor([&] { return recordReceipt(generation, stop, step.index, jobID, receipt); })) {
            return Step::Kind::end;
        }
        builder_->removePackage(jobID);
        if (!onExecutor([&] { return clearPackage(generation, step.index, jobID); })) {
            return Step::Kind::end;
        }
        return Step::Kind::again;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        return onExecutor([&] { return handleFailure(generation, jobID, error); });
    }
}

void CloudUploadQueue::ensureCurrent(const Uuid& generation, const std::stop_token& stop, std::size_t index,
                                     const std::string& jobID) const {
    if (generation_ != generation || stop.stop_requested() || index >= state_.jobs.size()) {
        throw CancellationError();
    }
    const CloudUploadJob& job = state_.jobs[index];
    if (job.id != jobID || !isActive(job.phase) || !matchesCurrentDestination(job)) {
        throw CancellationError();
    }
}

CloudUploadJob CloudUploadQueue::recordPackage(const Uuid& generation, const std::stop_token& stop,
                                               std::size_t index, const std::string& jobID,
                                               const CloudPreparedPackage& package) {
    loadIfNeeded(false);
    ensureCurrent(generation, stop, index, jobID);
    CloudUploadJob& job = state_.jobs[index];
    job.package = package;
    job.phase = CloudUploadPhase::uploading;
    persist();
    // The first report of this upload is written at once.
    lastCheckpointWrite_.reset();
    return job;
}

void CloudUploadQueue::recordCheckpoint(const Uuid& generation, const std::stop_token& stop, std::size_t index,
                                        const std::string& jobID, const CloudUploadCheckpoint& checkpoint) {
    loadIfNeeded(false);
    ensureCurrent(generation, stop, index, jobID);
    CloudUploadJob& job = state_.jobs[index];
    if (!job.package || checkpoint.uploadedBytes < 0 || checkpoint.uploadedBytes > job.package->bytes) {
        throw CloudUploadError::invalid(invalidProgress);
    }
    // Fewer bytes than before, or another remote identifier, is the
    // uploader's business; it is stored as reported.
    const bool sameUpload = job.checkpoint.remoteID == checkpoint.remoteID;
    job.checkpoint = checkpoint;
    const double now = clock_->monotonicSeconds();
    if (sameUpload && lastCheckpointWrite_ && now - *lastCheckpointWrite_ < checkpointWriteInterval) {
        return; // in the state now, on disk with the next write
    }
    persist();
    lastCheckpointWrite_ = now;
}

bool CloudUploadQueue::recordReceipt(const Uuid& generation, const std::stop_token& stop, std::size_t index,
                                     const std::string& jobID, const CloudUploadReceipt& receipt) {
    // A drain stopped meanwhile drops the receipt: the copy stays at the
    // destination, and the job is taken up again from its checkpoint.
    loadIfNeeded(false);
    ensureCurrent(generation, stop, index, jobID);
    CloudUploadJob& job = state_.jobs[index];
    job.receipt = receipt;
    job.checkpoint.uploadedBytes = job.package ? job.package->bytes : job.checkpoint.uploadedBytes;
    job.phase = CloudUploadPhase::uploaded;
    return persistAfterReceipt(generation);
}

bool CloudUploadQueue::clearPackage(const Uuid& generation, std::size_t index, const std::string& jobID) {
    // No generation check: the upload is complete and its package folder
    // is gone, whatever happened to the drain meanwhile.
    try {
        loadIfNeeded(false);
    } catch (...) {
        endDrain(generation);
        return false;
    }
    if (index >= state_.jobs.size() || state_.jobs[index].id != jobID) {
        return true;
    }
    state_.jobs[index].package.reset();
    return persistAfterReceipt(generation);
}

bool CloudUploadQueue::persistAfterReceipt(const Uuid& generation) {
    try {
        persist();
        return true;
    } catch (...) {
        // The copy is at the destination: the job stays uploaded with its
        // receipt (a retry would copy it again). The file still holds the
        // job as uploading, and the next start finishes it without sending
        // anything twice, since the destination finds its own copy. Uploads
        // stop, and the subscribers hear why.
        storageProblem_ = unsaved;
        publish();
        endDrain(generation);
        return false;
    }
}

CloudUploadQueue::Step::Kind CloudUploadQueue::handleFailure(const Uuid& generation, const std::string& jobID,
                                                             const std::exception_ptr& error) {
    if (isCancellation(error)) {
        return endDrain(generation);
    }
    if (generation_ != generation) {
        return Step::Kind::retire;
    }
    try {
        loadIfNeeded(false);
    } catch (...) {
        return endDrain(generation);
    }
    const auto found = std::find_if(state_.jobs.begin(), state_.jobs.end(),
                                    [&](const CloudUploadJob& job) { return job.id == jobID; });
    if (found == state_.jobs.end()) {
        return endDrain(generation);
    }
    CloudUploadJob& job = *found;
    bool retryable = false;
    try {
        std::rethrow_exception(error);
    } catch (const CloudUploadError& failure) {
        job.problem = failure.description();
        retryable = failure.isRetryable();
    } catch (...) {
        job.problem = generic;
    }
    // Attempts 1, 2, … wait the first, second, … delay; a count below 1
    // (a stored negative one) has no delay and fails.
    const std::int64_t attempts = job.attempts;
    if (retryable && attempts >= 1 && attempts <= static_cast<std::int64_t>(retryDelays_.size())) {
        job.phase = CloudUploadPhase::pending;
        job.retryAt = Date{clock_->now().secondsSince1970 + retryDelays_[static_cast<std::size_t>(attempts - 1)]};
    } else {
        job.phase = CloudUploadPhase::failed;
    }
    try {
        persist();
    } catch (...) {
        storageProblem_ = unsaved;
        return endDrain(generation);
    }
    return Step::Kind::again;
}

} // namespace mirvak
