#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/processing/ProcessingScheduling.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/platform/ThermalState.h"
#include "MirvakCore/processing/ProcessingPreferences.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

struct AIPreferences;

// The interactive application's model of the post-recording job queue: it
// decides when queue work may run, keeps the queue state the views read
// (jobs, running job, problem, status line), starts at most one processing
// worker at a time, and pauses that worker while a recording is captured,
// while the machine runs hot and while an update waits to restart.
//
// Lives on the GUI thread. The queue (`backend`) answers on threads of its
// own; every answer is handed back through `post`, which must run it on
// the GUI thread, and the coordinator re-checks what may have changed
// meanwhile (`revision`, the pause flags, a trash in progress, the active
// job) after every answer. Observers learn of changes through `changed`.
class ProcessingCoordinator {
public:
    // A timer made by the owner's event loop; destroying or invalidating it
    // means it never fires again.
    class Timer {
    public:
        virtual ~Timer() = default;
    };
    using MakeTimer = std::function<std::unique_ptr<Timer>(std::chrono::milliseconds interval, bool repeating,
                                                          std::function<void()> action)>;
    using Post = std::function<void(std::function<void()>)>;
    using Save = std::function<void(const ProcessingPreferences&)>;
    using ThermalProbe = std::function<ThermalState()>;

    static constexpr std::chrono::seconds retryInterval{30};
    // Linux tells nobody when the machine heats up; the state is read again
    // this often.
    static constexpr std::chrono::seconds thermalPollInterval{10};
    static constexpr const char* retryWhileScanningMessage =
        "The processing queue is checking your current settings. Wait for this check to finish, then retry.";
    static constexpr const char* speakerSummaryRefusal =
        "Wait for recording, queue checks or thermal pauses to finish before requesting a speaker summary.";

    struct Services {
        std::shared_ptr<ProcessingScheduling> backend;
        std::shared_ptr<ProcessingRunning> runner;
        Save save;
        Post post;
        MakeTimer makeTimer;
        ThermalProbe thermalState; // currentThermalState when empty
    };

    // A coordinator with no queue: it keeps its flags and never runs work.
    ProcessingCoordinator();
    ProcessingCoordinator(ProcessingPreferences preferences, Services services);
    virtual ~ProcessingCoordinator();
    ProcessingCoordinator(const ProcessingCoordinator&) = delete;
    ProcessingCoordinator& operator=(const ProcessingCoordinator&) = delete;

    // --- State the views read ---------------------------------------------------------------
    const ProcessingPreferences& preferences() const { return preferences_; }
    const std::vector<ProcessingJob>& jobs() const { return jobs_; }
    const std::optional<ProcessingJob>& activeJob() const { return activeJob_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool scanning() const { return scanning_; }
    bool captureBusy() const { return captureBusy_; }
    bool thermalPressure() const { return thermalPressure_; }
    const std::set<std::string>& requestedMeetingIDs() const { return requestedMeetingIDs_; }
    bool trashing() const { return trashing_; }
    bool activated() const { return activated_; }
    std::int64_t revision() const { return revision_; }
    bool hasRetryTimer() const { return timer_ != nullptr; }

    std::string statusText() const;
    bool canRunWork() const;
    bool hasRequestedWork() const;

    // --- Pauses, activation, settings -------------------------------------------------------
    // A recording is captured, paused or about to start.
    virtual void setCaptureBusy(bool busy);
    void setThermalState(ThermalState state);
    void activate(bool observingThermalState);
    void shutdown();
    bool reserveUpdateRestart();
    void releaseUpdateRestart();
    void updatePreferences(ProcessingPreferences preferences);
    // The AI settings stored a provider: summaries follow it. Saves (and
    // rescans) only when the summary settings change.
    void applyAIPreferences(const AIPreferences& ai);
    void apiKeyChanged();

    // --- The queue --------------------------------------------------------------------------
    virtual void scheduleScan();
    void request(const std::string& meetingID);
    void request(const std::string& meetingID, const std::vector<std::string>& retrying);
    // Failures go to `problem`; `done` (optional) when finished.
    void retry(const std::vector<std::string>& jobIDs, std::function<void()> done = {});
    void requestSpeakerSummary(const ArchiveEntry& entry, const std::string& speakerID, bool confirmed,
                               std::function<void(ProcessingOutcome<std::string>)> reply);
    // `ready` once no scan runs and no worker of that meeting does; a
    // worker of that meeting is stopped. Until finishTrash nothing starts.
    virtual void prepareToTrash(const std::string& meetingID, std::function<void()> ready);
    virtual void finishTrash(const std::optional<std::string>& meetingID);

    // --- Hooks the owner sets -----------------------------------------------------------------
    // A worker exited with status 0.
    std::function<void()> completed;
    // Told when the user switches automatic processing on or off, with the
    // new state.
    std::function<void(bool enabled)> automaticProcessingSwitched;
    // A clean scan found these meetings with all their jobs succeeded.
    std::function<void(const std::set<std::string>& meetingIDs)> processingSettled;
    // Any observed value may have changed.
    std::function<void()> changed;
    // Further observers beside `changed` (the widget's status, the
    // dashboard, the processing views); each is told after it. Returns a
    // token for removeChangeListener.
    std::size_t addChangeListener(std::function<void()> listener);
    void removeChangeListener(std::size_t token);

private:
    struct Snapshot {
        std::int64_t revision = 0;
        ProcessingPreferences preferences;
        bool planning = false;
        std::set<std::string> requests;
        std::vector<std::string> retries;
    };

    void notify();
    void setPauseFlag(bool& flag, bool value);
    void setProblem(std::optional<std::string> problem);
    void sendPauseState();
    void invalidateTimer();
    // Runs `then` on the GUI thread with the outcome, once, while this
    // coordinator exists.
    template <class Value>
    std::function<void(ProcessingOutcome<Value>)> onGuiThread(std::function<void(ProcessingOutcome<Value>)> then);

    void scan();
    void scanRefreshed(const Snapshot& snapshot, ProcessingOutcome<ProcessingScheduling::Refresh> outcome);
    void retryPending(const Snapshot& snapshot, std::size_t index);
    void claimIfPossible(const Snapshot& snapshot);
    void claimed(const Snapshot& snapshot, ProcessingOutcome<std::optional<ProcessingJob>> outcome);
    void finishScan();
    void armRetryTimer(bool afterFailure);
    void handleWorkerExit(const ProcessingJob& job, int status);
    void retryNext(std::vector<std::string> jobIDs, std::size_t index, std::function<void()> done);
    bool claimConditionsHold(const Snapshot& snapshot) const;

    ProcessingPreferences preferences_;
    std::vector<ProcessingJob> jobs_;
    std::optional<ProcessingJob> activeJob_;
    std::optional<std::string> problem_;
    bool scanning_ = false;
    bool captureBusy_ = false;
    bool thermalPressure_ = false;
    std::set<std::string> requestedMeetingIDs_;
    std::set<std::string> unscannedRequests_;
    std::vector<std::string> pendingRetries_;
    bool updateRestartReserved_ = false;
    bool activated_ = false;
    bool scanAgain_ = false;
    bool trashing_ = false;
    std::vector<std::function<void()>> scanWaiters_;
    std::map<std::string, std::vector<std::function<void()>>> workerExitWaiters_;
    std::int64_t revision_ = 0;
    std::map<std::size_t, std::function<void()>> changeListeners_;
    std::size_t nextListenerToken_ = 1;

    Services services_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> thermalTimer_;
    // Answers and timers hold this weakly: nothing runs once it is gone.
    std::shared_ptr<ProcessingCoordinator*> self_;
};

} // namespace mirvak
