/*
 * Keeps the processing queue moving: a scan refreshes the job list through the backend, retries
 * what was asked for, claims one job and hands it to the runner, and the worker's exit starts the
 * next scan. The steps are chained through callbacks, and the branches of a scan end in
 * `finishScan`, which clears `scanning_` and starts a follow-up scan if one was asked for. State
 * can change between two steps, so pauses, settings, restarts and trashing raise `revision_`, and
 * a scan may claim or start work only while its snapshot still matches. No lock guards the
 * members; callbacks are brought back through `services_.post`.
 */
#include "Mirvak/processing/ProcessingCoordinator.h"

#include "Mirvak/assistant/AIPreferences.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"

#include <algorithm>
#include <map>

namespace mirvak {

namespace {

bool isKind(const std::optional<ProcessingJob>& job, ProcessingKind kind) {
    return job && job->request.kind == kind;
}

// A summary job run by a provider over the network (not a local tool, not
// the local model server).
bool isAPISummary(const ProcessingJob& job) {
    if (job.request.kind != ProcessingKind::summary) {
        return false;
    }
    // A model string that gives no configuration counts as not being an API summary.
    const auto configuration = LLMProviderConfiguration::fromJobModel(job.request.model);
    return configuration && configuration->provider != LLMProvider::openAICompatible;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

} // namespace

// `self_` holds the lasting strong reference. Callbacks keep weak ones, which expire with the
// coordinator, so a late reply finds nothing to call.
ProcessingCoordinator::ProcessingCoordinator() : self_(std::make_shared<ProcessingCoordinator*>(this)) {}

ProcessingCoordinator::ProcessingCoordinator(ProcessingPreferences preferences, Services services)
    : preferences_(std::move(preferences)), services_(std::move(services)),
      self_(std::make_shared<ProcessingCoordinator*>(this)) {
    if (!services_.thermalState) {
        services_.thermalState = [] { return currentThermalState(); };
    }
}

ProcessingCoordinator::~ProcessingCoordinator() {
    timer_.reset();
    thermalTimer_.reset();
}

// Wraps a handler so that it runs through `post`. The weak reference is tested at delivery and not
// when the reply arrives, because the coordinator may be destroyed while the call waits in the
// event queue. Handlers may therefore capture `this`. Without a `post` service the handler runs
// directly in the caller.
template <class Value>
std::function<void(ProcessingOutcome<Value>)>
ProcessingCoordinator::onGuiThread(std::function<void(ProcessingOutcome<Value>)> then) {
    std::weak_ptr<ProcessingCoordinator*> weak = self_;
    Post post = services_.post;
    return [weak, post, then = std::move(then)](ProcessingOutcome<Value> outcome) {
        auto deliver = [weak, then, outcome = std::move(outcome)]() mutable {
            if (weak.lock()) {
                then(std::move(outcome));
            }
        };
        if (post) {
            post(std::move(deliver));
        } else {
            deliver();
        }
    };
}

void ProcessingCoordinator::notify() {
    if (changed) {
        changed();
    }
    // A listener may remove itself (or another) while being told.
    const auto listeners = changeListeners_;
    for (const auto& [token, listener] : listeners) {
        // A listener removed earlier in this round is skipped, and one added during the round is
        // first told in the next, as it is not in the copy.
        if (changeListeners_.contains(token)) {
            listener();
        }
    }
}

std::size_t ProcessingCoordinator::addChangeListener(std::function<void()> listener) {
    // Tokens only count up and are not handed out again, so removing with an old token cannot hit
    // a newer listener.
    const std::size_t token = nextListenerToken_++;
    changeListeners_.emplace(token, std::move(listener));
    return token;
}

void ProcessingCoordinator::removeChangeListener(std::size_t token) { changeListeners_.erase(token); }

// --- Derived state ----------------------------------------------------------------------------

bool ProcessingCoordinator::canRunWork() const {
    // `trashing_` is not part of this test, so code that plans, claims or arms the timer checks it
    // separately.
    return activated_ && !captureBusy_ && !thermalPressure_ && !updateRestartReserved_;
}

bool ProcessingCoordinator::hasRequestedWork() const {
    // A fresh request counts at once, although `jobs_` may hold no job for its meeting until a
    // planning refresh has run.
    if (!unscannedRequests_.empty()) {
        return true;
    }
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const ProcessingJob& job) {
        return requestedMeetingIDs_.count(job.request.meetingID) != 0 &&
               (job.state == ProcessingJobState::queued || job.state == ProcessingJobState::running);
    });
}

std::string ProcessingCoordinator::statusText() const {
    // The order of the tests decides which text wins. Off is reported only when nothing runs and
    // nothing was requested, and a pause hides the active job: a diarization job during a
    // recording reads "Processing paused for recording".
    if (!preferences_.enabled && !activeJob_ && !hasRequestedWork()) {
        return "Automatic transcription off";
    }
    if (captureBusy_) {
        return "Processing paused for recording";
    }
    if (thermalPressure_) {
        return "Processing paused for thermal pressure";
    }
    if (isKind(activeJob_, ProcessingKind::diarization)) {
        return "Identifying speakers with Nemotron";
    }
    if (isKind(activeJob_, ProcessingKind::sentiment)) {
        return "Estimating sentiment signals locally";
    }
    // A stored problem is shown only when no job is active and no scan runs, so it can reappear
    // when the queue goes idle.
    if (!activeJob_) {
        if (scanning_) {
            return "Checking processing queue";
        }
        if (problem_) {
            return "Processing needs attention";
        }
        return preferences_.enabled ? "Ready for finished recordings" : "Processing requested meetings";
    }
    if (isKind(activeJob_, ProcessingKind::summary)) {
        const auto configuration = LLMProviderConfiguration::fromJobModel(activeJob_->request.model);
        return configuration ? "Summarizing with " + configuration->displayName() : "Summarizing locally";
    }
    return "Transcribing locally";
}

// --- Pauses and settings --------------------------------------------------------------------

void ProcessingCoordinator::sendPauseState() {
    if (services_.runner) {
        // Sends the combined state and not the single flag that changed. If thermal pressure ends
        // during a recording, the runner is still told to pause.
        services_.runner->send(canRunWork() ? "resume" : "pause");
    }
}

// `flag` refers to one of the pause members. Raising the revision makes a scan in progress give up
// its claim: if a recording starts while it waits at revision 7, the revision becomes 8 and
// `claimed` returns the job. Only clearing a flag asks for a scan, since setting one leaves
// nothing to start.
void ProcessingCoordinator::setPauseFlag(bool& flag, bool value) {
    if (flag == value) {
        return;
    }
    flag = value;
    ++revision_;
    sendPauseState();
    notify();
    if (!value) {
        scheduleScan();
    }
}

void ProcessingCoordinator::setCaptureBusy(bool busy) { setPauseFlag(captureBusy_, busy); }

void ProcessingCoordinator::setThermalState(ThermalState state) {
    // Any state other than these two clears the flag; repeated readings with the same result do
    // nothing.
    setPauseFlag(thermalPressure_, state == ThermalState::serious || state == ThermalState::critical);
}

void ProcessingCoordinator::setProblem(std::optional<std::string> problem) {
    if (problem_ != problem) {
        problem_ = std::move(problem);
        notify();
    }
}

void ProcessingCoordinator::activate(bool observingThermalState) {
    if (activated_) {
        return;
    }
    // Must be set before the scan is scheduled below, as `scheduleScan` does nothing while this is
    // false.
    activated_ = true;
    notify();
    if (observingThermalState && services_.thermalState) {
        // Read once right away, so that a machine that is already hot is paused before the first
        // scan plans work and not only at the first poll.
        setThermalState(services_.thermalState());
        if (services_.makeTimer) {
            std::weak_ptr<ProcessingCoordinator*> weak = self_;
            thermalTimer_ = services_.makeTimer(thermalPollInterval, true, [weak] {
                if (auto self = weak.lock()) {
                    (*self)->setThermalState((*self)->services_.thermalState());
                }
            });
        }
    }
    scheduleScan();
}

void ProcessingCoordinator::shutdown() {
    // Together with the raised revision this turns away a scan in progress: a job claimed
    // meanwhile goes back to the backend. It also keeps a worker's exit from starting another
    // scan. The method asks the worker to stop but does not wait for it.
    activated_ = false;
    ++revision_;
    invalidateTimer();
    if (services_.runner) {
        services_.runner->stop();
    }
    thermalTimer_.reset();
    notify();
}

bool ProcessingCoordinator::reserveUpdateRestart() {
    // Refused while a job is active. Once granted, `canRunWork` stays false until
    // `releaseUpdateRestart`, so no new job starts in between, and asking again simply returns
    // true.
    if (activeJob_) {
        return false;
    }
    if (!updateRestartReserved_) {
        updateRestartReserved_ = true;
        ++revision_;
        invalidateTimer();
        notify();
    }
    return true;
}

void ProcessingCoordinator::releaseUpdateRestart() {
    if (!updateRestartReserved_) {
        return;
    }
    updateRestartReserved_ = false;
    ++revision_;
    notify();
    scheduleScan();
}

void ProcessingCoordinator::applyAIPreferences(const AIPreferences& ai) {
    ProcessingPreferences updated = SummaryProviderHandOver::applying(preferences_, ai.configuration());
    // Without this test unchanged settings would still be saved and would raise the revision,
    // which makes a scan in progress drop its claim.
    if (!(updated == preferences_)) {
        updatePreferences(std::move(updated));
    }
}

void ProcessingCoordinator::updatePreferences(ProcessingPreferences updated) {
    // The comparisons need the old preferences, so all of them are made before the new ones are
    // moved in.
    const bool diarizationChanged = preferences_.diarizationSettings() != updated.diarizationSettings();
    const bool summaryChanged = preferences_.summarySettings() != updated.summarySettings();
    const bool sentimentMustStop = !updated.sentimentEnabled() && isKind(activeJob_, ProcessingKind::sentiment);
    const bool differs = !(preferences_ == updated);
    const bool switched = preferences_.enabled != updated.enabled;
    preferences_ = std::move(updated);
    // Saving and the scan at the end happen even for equal preferences; only the notification
    // depends on a difference.
    if (services_.save) {
        services_.save(preferences_);
    }
    ++revision_;
    if (differs) {
        notify();
    }
    if (switched && automaticProcessingSwitched) {
        automaticProcessingSwitched(preferences_.enabled);
    }

    // Work on a meeting the user asked for may go on when automatic processing is switched off.
    const bool requestedActive = activeJob_ && requestedMeetingIDs_.count(activeJob_->request.meetingID) != 0;
    if (services_.runner) {
        // With automatic processing off, the worker is stopped unless it serves a requested
        // meeting and is not a sentiment job that was just disabled. A requested transcription
        // thus passes this test and the next ones and only gets the current pause state in the
        // last branch. Diarization and summary jobs stop when their own settings changed, because
        // they were started with the old ones.
        if (!preferences_.enabled && !(requestedActive && !sentimentMustStop)) {
            services_.runner->stop();
        } else if (sentimentMustStop) {
            services_.runner->stop();
        } else if (isKind(activeJob_, ProcessingKind::diarization) && diarizationChanged) {
            services_.runner->stop();
        } else if (isKind(activeJob_, ProcessingKind::summary) &&
                   (!preferences_.summarySettings().enabled || summaryChanged)) {
            services_.runner->stop();
        } else {
            sendPauseState();
        }
    }
    scheduleScan();
}

void ProcessingCoordinator::apiKeyChanged() {
    ++revision_;
    // Only a summary that uses a network provider is interrupted; other jobs do not depend on the
    // key.
    if (activeJob_ && isAPISummary(*activeJob_) && services_.runner) {
        services_.runner->stop();
    }
    scheduleScan();
}

// --- Scanning --------------------------------------------------------------------------------

void ProcessingCoordinator::invalidateTimer() { timer_.reset(); }

void ProcessingCoordinator::scheduleScan() {
    if (!activated_ || trashing_ || !services_.backend) {
        return;
    }
    invalidateTimer();
    // Requests that arrive during a scan collapse into one flag, so five calls lead to a single
    // follow-up scan.
    if (scanning_) {
        scanAgain_ = true;
        return;
    }
    // Set before the scan is posted and not when it begins, so that a second call in between does
    // not post another.
    scanning_ = true;
    notify();
    // Started from the event loop rather than inside the caller, as a task
    // of its own would be.
    std::weak_ptr<ProcessingCoordinator*> weak = self_;
    auto start = [weak] {
        if (auto self = weak.lock()) {
            (*self)->scan();
        }
    };
    if (services_.post) {
        services_.post(std::move(start));
    } else {
        start();
    }
}

void ProcessingCoordinator::scan() {
    Snapshot snapshot;
    snapshot.revision = revision_;
    snapshot.preferences = preferences_;
    // While paused or trashing, the scan still refreshes the job list but asks the backend not to
    // plan. The snapshot is copied into every later step, so each compares against the state seen
    // here.
    snapshot.planning = canRunWork() && !trashing_;
    snapshot.requests = unscannedRequests_;
    snapshot.retries = pendingRetries_;
    services_.backend->refresh(
        snapshot.preferences, snapshot.planning,
        onGuiThread<ProcessingScheduling::Refresh>(
            [this, snapshot](ProcessingOutcome<ProcessingScheduling::Refresh> outcome) {
                scanRefreshed(snapshot, std::move(outcome));
            }));
}

void ProcessingCoordinator::scanRefreshed(const Snapshot& snapshot,
                                          ProcessingOutcome<ProcessingScheduling::Refresh> outcome) {
    // A failed refresh leaves `jobs_` as it was and arms the timer whatever the list holds, so the
    // queue recovers without a new request.
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        setProblem(describe(*failure));
        armRetryTimer(true);
        finishScan();
        return;
    }
    auto& refresh = std::get<ProcessingScheduling::Refresh>(outcome);
    // Requests are dropped only after a refresh that planned, and only those the snapshot
    // contained. One made during the refresh stays for the next scan, and the union below keeps it
    // visible as requested.
    if (snapshot.planning) {
        for (const auto& id : snapshot.requests) {
            unscannedRequests_.erase(id);
        }
    }
    std::set<std::string> requested = refresh.requestedMeetingIDs;
    requested.insert(unscannedRequests_.begin(), unscannedRequests_.end());
    if (requested != requestedMeetingIDs_) {
        requestedMeetingIDs_ = std::move(requested);
    }
    jobs_ = std::move(refresh.jobs);

    // One entry per meeting that turns false at the first job that has not succeeded and stays so.
    // If meeting A has a succeeded and a failed job and meeting B two succeeded ones, only B is
    // reported as settled.
    std::map<std::string, bool> allSucceeded;
    for (const auto& job : jobs_) {
        auto [entry, inserted] = allSucceeded.emplace(job.request.meetingID, true);
        entry->second = entry->second && job.state == ProcessingJobState::succeeded;
    }
    // A list with problems, or one overtaken by a newer revision, is not used to call meetings
    // settled.
    if (refresh.problems.empty() && revision_ == snapshot.revision && processingSettled) {
        std::set<std::string> settled;
        for (const auto& [meetingID, succeeded] : allSucceeded) {
            if (succeeded) {
                settled.insert(meetingID);
            }
        }
        processingSettled(settled);
    }
    setProblem(refresh.problems.empty() ? std::nullopt : std::optional<std::string>(joined(refresh.problems)));
    notify();

    if (snapshot.planning && !snapshot.retries.empty()) {
        // Ids appended during this scan stay for the next one.
        const std::size_t taken = std::min(snapshot.retries.size(), pendingRetries_.size());
        pendingRetries_.erase(pendingRetries_.begin(), pendingRetries_.begin() + static_cast<std::ptrdiff_t>(taken));
        retryPending(snapshot, 0);
        return;
    }
    claimIfPossible(snapshot);
}

// Works through the list one reply at a time: each success calls this method again with the next
// index, and the scan goes on to its claim when the list ends or a retry fails.
void ProcessingCoordinator::retryPending(const Snapshot& snapshot, std::size_t index) {
    if (index == snapshot.retries.size()) {
        // The job list was read before these retries, so one more scan is needed to show their new
        // states.
        scanAgain_ = true;
        claimIfPossible(snapshot);
        return;
    }
    services_.backend->retry(snapshot.retries[index],
                             onGuiThread<ProcessingDone>([this, snapshot, index](ProcessingOutcome<ProcessingDone> outcome) {
                                 if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
                                     // The rest of this list is dropped; the user sees why.
                                     setProblem(describe(*failure));
                                     claimIfPossible(snapshot);
                                     return;
                                 }
                                 retryPending(snapshot, index + 1);
                             }));
}

// Tested before the claim is sent and again when its answer arrives, since recordings, settings or
// trashing may intervene. The last condition keeps it to one active job.
bool ProcessingCoordinator::claimConditionsHold(const Snapshot& snapshot) const {
    return revision_ == snapshot.revision && canRunWork() && !trashing_ && !activeJob_;
}

void ProcessingCoordinator::claimIfPossible(const Snapshot& snapshot) {
    if (!claimConditionsHold(snapshot)) {
        finishScan();
        return;
    }
    services_.backend->claim(onGuiThread<std::optional<ProcessingJob>>(
        [this, snapshot](ProcessingOutcome<std::optional<ProcessingJob>> outcome) {
            claimed(snapshot, std::move(outcome));
        }));
}

void ProcessingCoordinator::claimed(const Snapshot& snapshot, ProcessingOutcome<std::optional<ProcessingJob>> outcome) {
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        setProblem(describe(*failure));
        armRetryTimer(true);
        finishScan();
        return;
    }
    auto& claim = std::get<std::optional<ProcessingJob>>(outcome);
    if (!claim) {
        // Nothing could be claimed now, but listed jobs may become available later, so the timer
        // decides from the list whether to look again.
        armRetryTimer(false);
        finishScan();
        return;
    }
    const ProcessingJob job = *claim;
    if (!claimConditionsHold(snapshot)) {
        // The world changed during the claim (a recording began, a trash
        // started, the settings moved): the job goes back untouched rather
        // than starting a worker only to pause it at once.
        services_.backend->returnJob(job, onGuiThread<ProcessingDone>([this](ProcessingOutcome<ProcessingDone> returned) {
            if (auto* failure = std::get_if<std::exception_ptr>(&returned)) {
                setProblem(describe(*failure));
                armRetryTimer(true);
            }
            // The scan ends only after the job was handed back, so that callers waiting for its
            // end, such as a trash, do not run while the job is still claimed.
            finishScan();
        }));
        return;
    }
    // Set before the runner starts, so that the status text and the exit handling already see the
    // job. The listed copy is replaced as well, as it dates from before the claim.
    activeJob_ = job;
    for (auto& listed : jobs_) {
        if (listed.id == job.id) {
            listed = job;
        }
    }
    notify();
    try {
        std::weak_ptr<ProcessingCoordinator*> weak = self_;
        Post post = services_.post;
        // The exit is delivered through `post` like the backend's replies, and the weak reference
        // drops it if the coordinator is gone by then.
        services_.runner->start(job, snapshot.preferences, [weak, post, job](int status) {
            auto deliver = [weak, job, status] {
                if (auto self = weak.lock()) {
                    (*self)->handleWorkerExit(job, status);
                }
            };
            if (post) {
                post(std::move(deliver));
            } else {
                deliver();
            }
        });
    } catch (...) {
        // The claim has already been made, so a failed start is reported to the backend as an exit
        // with status -1. The user sees the start error, or the error of that report if it fails
        // too. The return below leaves ending the scan to this callback, so it is ended once.
        const std::string startError = describe(std::current_exception());
        activeJob_.reset();
        notify();
        services_.backend->workerExited(
            job, -1, onGuiThread<ProcessingDone>([this, startError](ProcessingOutcome<ProcessingDone> recorded) {
                if (auto* failure = std::get_if<std::exception_ptr>(&recorded)) {
                    setProblem(describe(*failure));
                } else {
                    setProblem(startError);
                }
                armRetryTimer(true);
                finishScan();
            }));
        return;
    }
    // The scan is over as soon as the worker runs; `activeJob_` then blocks further claims until
    // its exit has been recorded.
    finishScan();
}

void ProcessingCoordinator::finishScan() {
    scanning_ = false;
    // Moved out first, because a waiter may call back into the coordinator and register new
    // waiters.
    auto waiters = std::move(scanWaiters_);
    scanWaiters_.clear();
    notify();
    for (auto& waiter : waiters) {
        waiter();
    }
    // Comes after the waiters. If one of them is a trash, `trashing_` makes this call do nothing,
    // and `finishTrash` schedules the scan instead. The flag is cleared first so that it does not
    // carry over into the new scan.
    if (scanAgain_) {
        scanAgain_ = false;
        scheduleScan();
    }
}

void ProcessingCoordinator::armRetryTimer(bool afterFailure) {
    invalidateTimer();
    if (!canRunWork() || trashing_ || !services_.makeTimer) {
        return;
    }
    // After a failure the timer is armed without a look at the list. Otherwise at least one queued
    // or running job must be allowed to proceed, either by automatic processing or because its
    // meeting was requested; an idle queue is not polled.
    if (!afterFailure) {
        const bool eligible = std::any_of(jobs_.begin(), jobs_.end(), [&](const ProcessingJob& job) {
            return (job.state == ProcessingJobState::queued || job.state == ProcessingJobState::running) &&
                   (preferences_.enabled || requestedMeetingIDs_.count(job.request.meetingID) != 0);
        });
        if (!eligible) {
            return;
        }
    }
    std::weak_ptr<ProcessingCoordinator*> weak = self_;
    timer_ = services_.makeTimer(std::chrono::duration_cast<std::chrono::milliseconds>(retryInterval), false, [weak] {
        auto self = weak.lock();
        // Tested again when the timer fires, as a pause or a trash may have begun since it was
        // armed.
        if (self && (*self)->canRunWork() && !(*self)->trashing_) {
            (*self)->scheduleScan();
        }
    });
}

void ProcessingCoordinator::handleWorkerExit(const ProcessingJob& job, int status) {
    services_.backend->workerExited(
        job, status, onGuiThread<ProcessingDone>([this, job, status](ProcessingOutcome<ProcessingDone> recorded) {
            if (auto* failure = std::get_if<std::exception_ptr>(&recorded)) {
                setProblem(describe(*failure));
            }
            // Cleared only after the backend has answered, so no other job can be claimed while
            // the exit is still being recorded. This happens on a failed answer too, as the queue
            // would otherwise stay blocked.
            activeJob_.reset();
            notify();
            if (status == 0 && completed) {
                completed();
            }
            auto found = workerExitWaiters_.find(job.id);
            if (found != workerExitWaiters_.end()) {
                // Taken out of the map before any is called, since a waiter may change the map.
                // These are the trash requests that wait for this job's worker to end.
                auto waiters = std::move(found->second);
                workerExitWaiters_.erase(found);
                for (auto& waiter : waiters) {
                    waiter();
                }
            }
            scheduleScan();
        }));
}

// --- Requests, retries, trash, speaker summaries --------------------------------------------

void ProcessingCoordinator::request(const std::string& meetingID) {
    // Marks the meeting as requested at once for the status text, while the second set remembers
    // it until a planning scan has passed it to the backend.
    requestedMeetingIDs_.insert(meetingID);
    unscannedRequests_.insert(meetingID);
    notify();
    scheduleScan();
}

void ProcessingCoordinator::request(const std::string& meetingID, const std::vector<std::string>& retrying) {
    // Added before the request schedules its scan, so that the scan's snapshot can already contain
    // these ids.
    pendingRetries_.insert(pendingRetries_.end(), retrying.begin(), retrying.end());
    request(meetingID);
}

void ProcessingCoordinator::retry(const std::vector<std::string>& jobIDs, std::function<void()> done) {
    // Refused and not queued while a scan runs; `done` is still called, so the caller is not left
    // waiting.
    if (scanning_) {
        setProblem(std::string(retryWhileScanningMessage));
        if (done) {
            done();
        }
        return;
    }
    retryNext(jobIDs, 0, std::move(done));
}

void ProcessingCoordinator::retryNext(std::vector<std::string> jobIDs, std::size_t index, std::function<void()> done) {
    if (index == jobIDs.size() || !services_.backend) {
        scheduleScan();
        if (done) {
            done();
        }
        return;
    }
    // Copied first because the list is moved into the callback within the same call.
    const std::string jobID = jobIDs[index];
    services_.backend->retry(
        jobID, onGuiThread<ProcessingDone>(
                   [this, jobIDs = std::move(jobIDs), index, done](ProcessingOutcome<ProcessingDone> outcome) mutable {
                       // The first failure ends the run: later ids are not tried and no scan is
                       // scheduled, but the problem is shown and `done` is called.
                       if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
                           setProblem(describe(*failure));
                           if (done) {
                               done();
                           }
                           return;
                       }
                       retryNext(std::move(jobIDs), index + 1, std::move(done));
                   }));
}

void ProcessingCoordinator::requestSpeakerSummary(const ArchiveEntry& entry, const std::string& speakerID,
                                                  bool confirmed,
                                                  std::function<void(ProcessingOutcome<std::string>)> reply) {
    // Refused outright while work is paused, a trash is under way or a scan runs; the caller gets
    // the error at once through `reply`.
    if (!canRunWork() || trashing_ || scanning_ || !services_.backend) {
        reply(std::make_exception_ptr(CatalogError::invalid(speakerSummaryRefusal)));
        return;
    }
    // Copied because `entry` is only a reference and may be gone when the backend answers.
    const std::string meetingID = entry.meeting.id();
    services_.backend->requestSpeakerSummary(
        entry, speakerID, preferences_.summarySettings(), confirmed,
        onGuiThread<std::string>([this, meetingID, reply = std::move(reply)](ProcessingOutcome<std::string> outcome) {
            if (std::holds_alternative<std::string>(outcome)) {
                // Marking the meeting as requested lets the new job run even when automatic
                // processing is off. It comes before the reply, so the caller finds the request
                // already in place.
                request(meetingID);
            }
            reply(std::move(outcome));
        }));
}

void ProcessingCoordinator::prepareToTrash(const std::string& meetingID, std::function<void()> ready) {
    // Blocks new scans and claims until `finishTrash` clears it, so each call must be followed by
    // that one. `ready` is called when no worker is active on the meeting; a worker on another
    // meeting is left running.
    trashing_ = true;
    ++revision_;
    invalidateTimer();
    notify();
    std::weak_ptr<ProcessingCoordinator*> weak = self_;
    auto afterScan = [weak, meetingID, ready = std::move(ready)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        ProcessingCoordinator& coordinator = **self;
        if (coordinator.activeJob_ && coordinator.activeJob_->request.meetingID == meetingID) {
            // The waiter is registered before the stop is requested, so that an exit reported
            // during the stop call still finds it.
            coordinator.workerExitWaiters_[coordinator.activeJob_->id].push_back(std::move(ready));
            if (coordinator.services_.runner) {
                coordinator.services_.runner->stop();
            }
            return;
        }
        ready();
    };
    // A scan in progress may be about to claim a job of this meeting, so the check for an active
    // job waits until that scan has ended.
    if (scanning_) {
        scanWaiters_.push_back(std::move(afterScan));
        return;
    }
    afterScan();
}

void ProcessingCoordinator::finishTrash(const std::optional<std::string>& meetingID) {
    // With an id, the meeting's jobs leave the list at once and do not linger until the next
    // refresh. Without one, the list stays as it is and only the block is lifted.
    if (meetingID) {
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                   [&](const ProcessingJob& job) { return job.request.meetingID == *meetingID; }),
                    jobs_.end());
    }
    // Cleared before the scan is scheduled, as `scheduleScan` returns early while it is set.
    trashing_ = false;
    ++revision_;
    notify();
    scheduleScan();
}

} // namespace mirvak
