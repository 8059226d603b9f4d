// The processing coordinator against a queue whose answers come when the
// test gives them, a runner that records its commands, a timer factory the
// test fires by hand and a GUI-thread stand-in the test drains.
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace mirvak {
namespace {

using Refresh = ProcessingScheduling::Refresh;

// The defaults give a queued transcription. The model matters to the summary rows, where the
// status text is derived from it.
ProcessingJob job(const std::string& id, const std::string& meetingID, ProcessingKind kind = ProcessingKind::transcription,
                  ProcessingJobState state = ProcessingJobState::queued, const std::string& model = "") {
    ProcessingJob result;
    result.id = id;
    result.request.kind = kind;
    result.request.meetingID = meetingID;
    result.request.model = model;
    result.state = state;
    return result;
}

// Turns a job into what a successful claim hands out: running and with a lease token, so j1 gets
// "lease-j1".
ProcessingJob leased(ProcessingJob claimed) {
    claimed.state = ProcessingJobState::running;
    claimed.leaseToken = "lease-" + claimed.id;
    return claimed;
}

// Backend errors travel as exception pointers inside the reply instead of being thrown at the
// caller. The text is what the tests later expect as the coordinator's problem.
std::exception_ptr failure(const std::string& text) { return std::make_exception_ptr(CatalogError::invalid(text)); }

// Every call is recorded; its answer waits until the test gives it.
class FakeBackend : public ProcessingScheduling {
public:
    // One log for all methods, so the order between different kinds of call can be checked; back()
    // is the latest request.
    std::vector<std::string> calls;
    // Holds only unanswered refreshes, so its size tells whether a scan is waiting for its first
    // answer.
    std::deque<Reply<Refresh>> refreshes;
    // Grows with each refresh and is not emptied by answers, so back() belongs to the latest scan.
    std::vector<bool> planningFlags;
    std::deque<Reply<std::optional<ProcessingJob>>> claims;
    // The three kinds of call that answer with ProcessingDone share this queue, so answerDone
    // serves the oldest of them whatever its kind.
    std::deque<std::pair<std::string, Reply<ProcessingDone>>> doneReplies; // "retry:<id>", "return:<id>", "exit:<id>:<status>"
    std::deque<Reply<std::string>> summaries;

    void refresh(const ProcessingPreferences&, bool planning, Reply<Refresh> reply) override {
        calls.push_back("refresh");
        planningFlags.push_back(planning);
        refreshes.push_back(std::move(reply));
    }
    void requestSpeakerSummary(const ArchiveEntry&, const std::string& speakerID, const SummaryPreferences&,
                               bool confirmed, Reply<std::string> reply) override {
        calls.push_back("summary:" + speakerID + (confirmed ? ":confirmed" : ""));
        summaries.push_back(std::move(reply));
    }
    void claim(Reply<std::optional<ProcessingJob>> reply) override {
        calls.push_back("claim");
        claims.push_back(std::move(reply));
    }
    void returnJob(const ProcessingJob& job, Reply<ProcessingDone> reply) override {
        calls.push_back("return:" + job.id);
        doneReplies.emplace_back("return:" + job.id, std::move(reply));
    }
    void retry(const std::string& jobID, Reply<ProcessingDone> reply) override {
        calls.push_back("retry:" + jobID);
        doneReplies.emplace_back("retry:" + jobID, std::move(reply));
    }
    void workerExited(const ProcessingJob& job, int status, Reply<ProcessingDone> reply) override {
        // The status goes into the log entry, so a start that failed reads "exit:j1:-1" and a
        // normal end "exit:j1:0".
        calls.push_back("exit:" + job.id + ":" + std::to_string(status));
        doneReplies.emplace_back("exit:" + job.id, std::move(reply));
    }

    void answerRefresh(Refresh refresh = {}) {
        ASSERT_FALSE(refreshes.empty()) << "no refresh was asked for";
        // The reply is taken out of the queue before it is called, so a new refresh asked for from
        // within it would find the queue already in order. The coordinator acts on an answer
        // through its post service, which is why tests drain afterwards.
        auto reply = std::move(refreshes.front());
        refreshes.pop_front();
        reply(std::move(refresh));
    }
    void failRefresh(const std::string& text) {
        ASSERT_FALSE(refreshes.empty()) << "no refresh was asked for";
        auto reply = std::move(refreshes.front());
        refreshes.pop_front();
        reply(failure(text));
    }
    // An empty optional means that the queue had nothing to claim.
    void answerClaim(std::optional<ProcessingJob> claimed) {
        ASSERT_FALSE(claims.empty()) << "no claim was asked for";
        auto reply = std::move(claims.front());
        claims.pop_front();
        reply(std::move(claimed));
    }
    void answerDone(std::optional<std::string> error = std::nullopt) {
        ASSERT_FALSE(doneReplies.empty()) << "no answer is awaited";
        auto reply = std::move(doneReplies.front().second);
        doneReplies.pop_front();
        // Without a text the oldest call succeeds; with one it fails, and the text is carried in
        // the error.
        if (error) {
            reply(failure(*error));
        } else {
            reply(ProcessingDone{});
        }
    }
};

// Starts no process. The test plays the worker by calling onExit with the status it should end
// with.
class FakeRunner : public ProcessingRunning {
public:
    std::vector<std::string> commands;
    std::vector<std::string> started;
    std::function<void(int)> onExit;
    std::optional<std::string> refuseStart;

    void start(const ProcessingJob& job, const ProcessingPreferences&, std::function<void(int)> exit) override {
        // Throws before anything is recorded, so a refused start leaves both the started list and
        // the exit callback as they were.
        if (refuseStart) {
            throw CatalogError::invalid(*refuseStart);
        }
        started.push_back(job.id);
        onExit = std::move(exit);
    }
    void send(const std::string& command) override { commands.push_back(command); }
    // Stops share the list with pause and resume, so a test sees them in the order they were sent.
    void stop() override { commands.push_back("stop"); }
};

// A timer the test fires; one that was destroyed can no longer fire.
struct ManualTimers {
    // Shared between the list of made timers and the handle, so an entry can still be inspected
    // after the coordinator has dropped its timer.
    struct Entry {
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> action;
        bool alive = true;
    };
    class Handle : public ProcessingCoordinator::Timer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        // The coordinator cancels a timer by destroying its handle; the entry then counts as dead
        // and retryTimers leaves it out.
        ~Handle() override { entry_->alive = false; }

    private:
        std::shared_ptr<Entry> entry_;
    };
    std::vector<std::shared_ptr<Entry>> made;

    // The returned function keeps a pointer to this object, which therefore must outlive each
    // coordinator that uses it.
    ProcessingCoordinator::MakeTimer factory() {
        return [this](std::chrono::milliseconds interval, bool repeating, std::function<void()> action) {
            auto entry = std::make_shared<Entry>(Entry{interval, repeating, std::move(action)});
            made.push_back(entry);
            return std::make_unique<Handle>(entry);
        };
    }
    // The live one-shot retry timers.
    std::vector<std::shared_ptr<Entry>> retryTimers() const {
        std::vector<std::shared_ptr<Entry>> result;
        for (const auto& entry : made) {
            // The repeating timer is the thermal poll, so leaving it out keeps only the timers
            // that lead to another scan.
            if (entry->alive && !entry->repeating) {
                result.push_back(entry);
            }
        }
        return result;
    }
};

// The members are public because the status rows reach them through a reference to this class from
// inside lambdas, where protected access would not compile.
class ProcessingCoordinatorTest : public testing::Test {
public:
    ProcessingCoordinatorTest() { preferences.enabled = true; }

    // Uses the backend, runner and preferences as they are at the call, so a test changes them
    // first. On return the activation's first scan is open, with one refresh waiting for its
    // answer.
    ProcessingCoordinator& make(bool observeThermal = false) {
        ProcessingCoordinator::Services services;
        services.backend = backend;
        services.runner = runner;
        services.save = [this](const ProcessingPreferences&) { ++saves; };
        services.post = [this](std::function<void()> work) { gui.push_back(std::move(work)); };
        services.makeTimer = timers.factory();
        services.thermalState = [this] { return thermal; };
        // The new coordinator is built before the old one is destroyed. The counters, the settled
        // list and the timers made are not reset, so a test that calls make in a loop has to
        // compare differences.
        coordinator = std::make_unique<ProcessingCoordinator>(preferences, std::move(services));
        coordinator->completed = [this] { ++completions; };
        coordinator->processingSettled = [this](const std::set<std::string>& ids) { settled.push_back(ids); };
        coordinator->activate(observeThermal);
        drain();
        return *coordinator;
    }
    // Runs what waits for the GUI thread, including what that posts.
    void drain() {
        while (!gui.empty()) {
            // Moved out and removed before it runs, because the work may post more and so change
            // the queue.
            auto work = std::move(gui.front());
            gui.pop_front();
            work();
        }
    }
    // Answers a refresh with these jobs, then a claim with `claimed`.
    void scanClaiming(std::optional<ProcessingJob> claimed, std::vector<ProcessingJob> jobs = {}) {
        // The leading drain starts a scan that has only been posted so far. The scan must be one
        // that may claim: during a recording no claim is asked for, and answerClaim would fail the
        // test.
        drain();
        backend->answerRefresh({std::move(jobs), {}, {}});
        drain();
        backend->answerClaim(std::move(claimed));
        drain();
    }

    ProcessingPreferences preferences;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    ManualTimers timers;
    std::deque<std::function<void()>> gui;
    ThermalState thermal = ThermalState::nominal;
    // Declared after the backend, timers and GUI queue, so it is destroyed before them and can
    // still use them while it shuts down.
    std::unique_ptr<ProcessingCoordinator> coordinator;
    int saves = 0;
    int completions = 0;
    std::vector<std::set<std::string>> settled;
};

TEST_F(ProcessingCoordinatorTest, StatusLine) {
    struct Case {
        const char* name;
        bool enabled;
        std::function<void(ProcessingCoordinator&, ProcessingCoordinatorTest&)> arrange;
        const char* status;
    };
    // Each arrangement starts with the first refresh unanswered, so the "checking" row needs no
    // steps. The first row also reports a recording, which shows that the off text wins over the
    // pause when no meeting is requested.
    const std::vector<Case> cases{
        {"offWithNothingRequested", false, [](auto& c, auto&) { c.setCaptureBusy(true); },
         "Automatic transcription off"},
        {"recording", true, [](auto& c, auto&) { c.setCaptureBusy(true); }, "Processing paused for recording"},
        {"hot", true, [](auto& c, auto&) { c.setThermalState(ThermalState::serious); },
         "Processing paused for thermal pressure"},
        {"checking", true, [](auto&, auto&) {}, "Checking processing queue"},
        {"problem", true,
         [](auto&, auto& t) {
             // The second list holds the problems. A problem does not end the scan: a claim is
             // still asked for and has to be answered before the status settles.
             t.backend->answerRefresh({{}, {"Whisper is missing"}, {}});
             t.drain();
             t.backend->answerClaim(std::nullopt);
             t.drain();
         },
         "Processing needs attention"},
        {"ready", true, [](auto&, auto& t) { t.scanClaiming(std::nullopt); }, "Ready for finished recordings"},
        {"requested", false,
         [](auto& c, auto& t) {
             // Finishes the first scan so that the request starts one of its own. That scan
             // reports j1 queued but claims nothing, and the requested meeting keeps the status
             // from reading as off although automatic processing is disabled.
             t.scanClaiming(std::nullopt);
             c.request("m1");
             t.drain();
             t.backend->answerRefresh({{job("j1", "m1")}, {}, {"m1"}});
             t.drain();
             t.backend->answerClaim(std::nullopt);
             t.drain();
         },
         "Processing requested meetings"},
        {"transcribing", true, [](auto&, auto& t) { t.scanClaiming(leased(job("j1", "m1"))); }, "Transcribing locally"},
        {"diarizing", true,
         [](auto&, auto& t) { t.scanClaiming(leased(job("j1", "m1", ProcessingKind::diarization))); },
         "Identifying speakers with Nemotron"},
        {"sentiment", true,
         [](auto&, auto& t) { t.scanClaiming(leased(job("j1", "m1", ProcessingKind::sentiment))); },
         "Estimating sentiment signals locally"},
        {"localSummary", true,
         [](auto&, auto& t) {
             // A model name without a provider prefix counts as local.
             t.scanClaiming(leased(job("j1", "m1", ProcessingKind::summary, ProcessingJobState::queued, "llama")));
         },
         "Summarizing locally"},
        {"apiSummary", true,
         [](auto&, auto& t) {
             // The part before the colon selects the provider's display name and the rest is shown
             // as the model, so "anthropic:claude-test" becomes "Anthropic · claude-test".
             t.scanClaiming(leased(
                 job("j1", "m1", ProcessingKind::summary, ProcessingJobState::queued, "anthropic:claude-test")));
         },
         "Summarizing with Anthropic \u00b7 claude-test"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new backend and runner for each row keep unanswered replies and recorded commands of
        // the previous row out of this one.
        backend = std::make_shared<FakeBackend>();
        runner = std::make_shared<FakeRunner>();
        preferences.enabled = row.enabled;
        ProcessingCoordinator& coordinator = make();
        row.arrange(coordinator, *this);
        EXPECT_EQ(coordinator.statusText(), row.status);
    }
}

TEST_F(ProcessingCoordinatorTest, PauseFlagsCommandTheWorkerOnlyOnAChange) {
    ProcessingCoordinator& coordinator = make();
    scanClaiming(leased(job("j1", "m1")));
    ASSERT_EQ(runner->started, std::vector<std::string>{"j1"});
    // Read after the job has started, so the comparison at the end counts only the changes made
    // from here on.
    const auto revision = coordinator.revision();

    coordinator.setCaptureBusy(false); // unchanged
    EXPECT_TRUE(runner->commands.empty());
    EXPECT_EQ(coordinator.revision(), revision);

    coordinator.setCaptureBusy(true);
    EXPECT_EQ(runner->commands, std::vector<std::string>{"pause"});
    coordinator.setThermalState(ThermalState::fair); // fair does not pause
    EXPECT_FALSE(coordinator.thermalPressure());
    coordinator.setCaptureBusy(false);
    EXPECT_EQ(runner->commands, (std::vector<std::string>{"pause", "resume"}));
    drain();
    EXPECT_EQ(backend->refreshes.size(), 1u) << "a scan follows the end of the pause";
    // Turning the recording flag on and off counts as two changes; the repeated value and the fair
    // thermal state add none.
    EXPECT_EQ(coordinator.revision(), revision + 2);
}

TEST_F(ProcessingCoordinatorTest, ThermalStateIsPolledWhileActive) {
    // Set before make, because activation reads the thermal state at once and does not wait for
    // the first tick.
    thermal = ThermalState::critical;
    ProcessingCoordinator& coordinator = make(true);
    EXPECT_TRUE(coordinator.thermalPressure());
    // The first scan is still unanswered, so no retry timer exists yet and the poll is the only
    // one.
    ASSERT_EQ(timers.made.size(), 1u);
    EXPECT_TRUE(timers.made[0]->repeating);
    EXPECT_EQ(timers.made[0]->interval, std::chrono::seconds(10));
    thermal = ThermalState::nominal;
    // Firing the poll reads the state again, which is how the end of the pressure is noticed.
    timers.made[0]->action();
    EXPECT_FALSE(coordinator.thermalPressure());
    coordinator.shutdown();
    EXPECT_FALSE(timers.made[0]->alive);
}

TEST_F(ProcessingCoordinatorTest, ScanRequestsDuringAScanLeadToExactlyOneMore) {
    ProcessingCoordinator& coordinator = make();
    ASSERT_EQ(backend->refreshes.size(), 1u);
    // The first scan is still open, so these three requests merge into a single follow-up.
    // Answering the first scan starts that one, and answering the second leaves nothing open: two
    // refreshes for four requests.
    coordinator.scheduleScan();
    coordinator.scheduleScan();
    coordinator.scheduleScan();
    scanClaiming(std::nullopt);
    ASSERT_EQ(backend->refreshes.size(), 1u);
    scanClaiming(std::nullopt);
    EXPECT_TRUE(backend->refreshes.empty());
    EXPECT_EQ(std::count(backend->calls.begin(), backend->calls.end(), "refresh"), 2);
}

TEST_F(ProcessingCoordinatorTest, NothingIsScannedBeforeActivationOrWhileTrashing) {
    ProcessingCoordinator::Services services;
    services.backend = backend;
    services.runner = runner;
    services.post = [this](std::function<void()> work) { gui.push_back(std::move(work)); };
    // Never activated, so scheduling a scan must neither reach the backend nor need the timer and
    // thermal services left out above.
    ProcessingCoordinator inactive(preferences, services);
    inactive.scheduleScan();
    drain();
    EXPECT_TRUE(backend->calls.empty());

    ProcessingCoordinator& coordinator = make();
    backend->answerRefresh({{job("j1", "m1")}, {}, {}});
    drain();
    backend->answerClaim(std::nullopt);
    drain();
    ASSERT_EQ(timers.retryTimers().size(), 1u) << "queued work that could not be claimed";
    bool ready = false;
    coordinator.prepareToTrash("m2", [&] { ready = true; });
    // No scan is open and no worker is running, so the callback comes within the call, without a
    // drain.
    EXPECT_TRUE(ready);
    EXPECT_TRUE(timers.retryTimers().empty()) << "a trash in progress cancels the timer";
    // Counted after the trash has begun, so an equal count afterwards shows that the scan request
    // was held back.
    const auto calls = backend->calls.size();
    coordinator.scheduleScan();
    drain();
    EXPECT_EQ(backend->calls.size(), calls);
}

TEST_F(ProcessingCoordinatorTest, AScanWhileRecordingPlansNothingAndClaimsNothing) {
    ProcessingCoordinator& coordinator = make();
    scanClaiming(std::nullopt);
    coordinator.setCaptureBusy(true);
    // A request made while recording still refreshes the queue, but with planning off. The retry
    // of j9 and the claim are both left for a later scan.
    coordinator.request("m1", {"j9"});
    drain();
    ASSERT_EQ(backend->planningFlags.back(), false);
    backend->answerRefresh({});
    drain();
    EXPECT_TRUE(backend->claims.empty());
    EXPECT_TRUE(coordinator.hasRequestedWork()) << "the request waits for a planning scan";
    EXPECT_EQ(std::count(backend->calls.begin(), backend->calls.end(), "retry:j9"), 0);
}

TEST_F(ProcessingCoordinatorTest, APauseDuringTheClaimGivesTheJobBack) {
    ProcessingCoordinator& coordinator = make();
    backend->answerRefresh({});
    drain();
    ASSERT_EQ(backend->claims.size(), 1u);
    // The claim has already been sent and cannot be taken back. The job it brings must therefore
    // be returned, or it would stay leased with no worker running it.
    coordinator.setCaptureBusy(true);
    backend->answerClaim(leased(job("j1", "m1")));
    drain();
    EXPECT_TRUE(runner->started.empty());
    EXPECT_EQ(backend->calls.back(), "return:j1");
    backend->answerDone();
    drain();
    // The scan ends only once the return has been answered.
    EXPECT_FALSE(coordinator.scanning());
    EXPECT_FALSE(coordinator.activeJob());
}

TEST_F(ProcessingCoordinatorTest, AFailedStartIsRecordedAsAnExitAndRetriedLater) {
    runner->refuseStart = "Processing worker is already active or unclaimed";
    ProcessingCoordinator& coordinator = make();
    scanClaiming(leased(job("j1", "m1")));
    EXPECT_FALSE(coordinator.activeJob());
    // No process ran and so there is no real exit status; -1 stands for the start that threw. The
    // active job is cleared at once here, whereas after a real exit it stays until the exit is
    // recorded.
    EXPECT_EQ(backend->calls.back(), "exit:j1:-1");
    backend->answerDone();
    drain();
    // The problem shown is the text of the runner's exception, not an answer of the backend.
    EXPECT_EQ(coordinator.problem(), "Processing worker is already active or unclaimed");
    EXPECT_EQ(coordinator.statusText(), "Processing needs attention");
    ASSERT_EQ(timers.retryTimers().size(), 1u);
    // The failed start leads to a one-shot timer of 30 seconds, not to an immediate scan that
    // could fail the same way again.
    EXPECT_EQ(timers.retryTimers()[0]->interval, std::chrono::seconds(30));

    runner->refuseStart.reset();
    timers.retryTimers()[0]->action();
    drain();
    EXPECT_EQ(backend->refreshes.size(), 1u) << "the timer scans again";
}

TEST_F(ProcessingCoordinatorTest, WorkerExitRecordsCompletesAndScansAgain) {
    ProcessingCoordinator& coordinator = make();
    scanClaiming(leased(job("j1", "m1")));
    ASSERT_TRUE(coordinator.activeJob());
    // Stands for the worker process ending. The coordinator handles it on the GUI thread, so
    // nothing is recorded until the drain.
    runner->onExit(0);
    drain();
    EXPECT_EQ(backend->calls.back(), "exit:j1:0");
    EXPECT_TRUE(coordinator.activeJob()) << "cleared once the exit is recorded";
    backend->answerDone();
    drain();
    EXPECT_FALSE(coordinator.activeJob());
    EXPECT_EQ(completions, 1);
    // A scan follows the recorded exit, and the next scanClaiming answers it with j2.
    EXPECT_EQ(backend->refreshes.size(), 1u);

    scanClaiming(leased(job("j2", "m1")));
    runner->onExit(1);
    drain();
    backend->answerDone();
    drain();
    EXPECT_EQ(completions, 1) << "a failed run completes nothing";
}

TEST_F(ProcessingCoordinatorTest, SettledMeetingsAndProblemsOfARefresh) {
    ProcessingCoordinator& coordinator = make();
    // m1 has only a succeeded job and would settle if the refresh had no problem. m2 would not,
    // since its job c is still queued.
    backend->answerRefresh({{job("a", "m1", ProcessingKind::transcription, ProcessingJobState::succeeded),
                             job("b", "m2", ProcessingKind::transcription, ProcessingJobState::succeeded),
                             job("c", "m2", ProcessingKind::diarization, ProcessingJobState::queued)},
                            {"One meeting could not be read"},
                            {}});
    drain();
    EXPECT_TRUE(settled.empty()) << "a refresh with problems settles nothing";
    EXPECT_EQ(coordinator.problem(), "One meeting could not be read");
    backend->answerClaim(std::nullopt);
    drain();

    coordinator.scheduleScan();
    drain();
    // Without problems, m1 settles because its one job is finished, while the queued c holds m2
    // back.
    backend->answerRefresh({{job("a", "m1", ProcessingKind::transcription, ProcessingJobState::succeeded),
                             job("c", "m2", ProcessingKind::diarization, ProcessingJobState::queued)},
                            {},
                            {}});
    drain();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0], std::set<std::string>{"m1"});
    // The clean refresh also clears the problem left by the one before.
    EXPECT_FALSE(coordinator.problem());
}

TEST_F(ProcessingCoordinatorTest, NoTimerWhenOnlyUnrequestedWorkWaitsWithAutomaticProcessingOff) {
    preferences.enabled = false;
    make();
    // j1 is queued, but its meeting was not requested and automatic processing is off. A timer
    // would only wake the coordinator for work it may not start; with processing on, the same
    // queue does get one.
    scanClaiming(std::nullopt, {job("j1", "m1")});
    EXPECT_TRUE(timers.retryTimers().empty());
}

TEST_F(ProcessingCoordinatorTest, PendingRetriesRunBeforeTheClaimAndAScanFollows) {
    ProcessingCoordinator& coordinator = make();
    scanClaiming(std::nullopt);
    // The job ids passed with the request are kept until the scan's refresh has been answered, and
    // only then retried.
    coordinator.request("m1", {"j1", "j2"});
    drain();
    backend->answerRefresh({});
    drain();
    EXPECT_EQ(backend->calls.back(), "retry:j1");
    backend->answerDone();
    drain();
    // Retries go out one at a time: j2 follows the answer for j1, and the claim follows the answer
    // for j2, so the claim can already find the retried jobs.
    EXPECT_EQ(backend->calls.back(), "retry:j2");
    backend->answerDone();
    drain();
    EXPECT_EQ(backend->calls.back(), "claim");
    backend->answerClaim(std::nullopt);
    drain();
    EXPECT_EQ(backend->refreshes.size(), 1u) << "all retried: another scan follows";
}

TEST_F(ProcessingCoordinatorTest, RetryStopsAtTheFirstFailureAndSchedulesNothing) {
    ProcessingCoordinator& coordinator = make();
    scanClaiming(std::nullopt);
    bool done = false;
    // With no scan open the first retry is sent within this call, so its answer can be given
    // without a drain.
    coordinator.retry({"a", "b", "c"}, [&] { done = true; });
    backend->answerDone();
    drain();
    // This answers b, which ends the run: c is not tried and no scan follows, yet the callback
    // still comes.
    backend->answerDone("Processing settings changed. Run the action again, or request processing from this meeting's "
                        "review before retrying.");
    drain();
    EXPECT_TRUE(done);
    EXPECT_EQ(std::count(backend->calls.begin(), backend->calls.end(), "retry:c"), 0);
    EXPECT_EQ(coordinator.problem(), "Processing settings changed. Run the action again, or request processing from "
                                     "this meeting's review before retrying.");
    EXPECT_TRUE(backend->refreshes.empty());

    coordinator.retry({});
    drain();
    EXPECT_EQ(backend->refreshes.size(), 1u) << "an empty list only scans";
    // The scan started by the empty list is still unanswered, so this retry is refused at once
    // with a message and does not wait.
    coordinator.retry({"d"});
    EXPECT_EQ(coordinator.problem(), ProcessingCoordinator::retryWhileScanningMessage);
}

TEST_F(ProcessingCoordinatorTest, TrashWaitsForTheRunningScanAndForTheWorkerOfThatMeeting) {
    ProcessingCoordinator& coordinator = make();
    backend->answerRefresh({});
    drain();
    // The scan waits for its claim.
    bool ready = false;
    // No worker is running, but the open claim may still bring a job of this very meeting, so the
    // callback has to wait.
    coordinator.prepareToTrash("m1", [&] { ready = true; });
    EXPECT_FALSE(ready);
    backend->answerClaim(leased(job("j1", "m1")));
    drain();
    EXPECT_EQ(backend->calls.back(), "return:j1") << "the revision changed during the claim";
    EXPECT_FALSE(ready);
    backend->answerDone();
    drain();
    // The callback comes only after the returned job has been recorded, so the lease is no longer
    // held when the trashing goes ahead.
    EXPECT_TRUE(ready);
    EXPECT_TRUE(runner->started.empty());
    // Lifts the block on scanning and starts a new scan, which the next scanClaiming answers.
    coordinator.finishTrash("m1");
    drain();

    // A worker of the meeting being trashed is stopped and waited for.
    scanClaiming(leased(job("j2", "m1")));
    ready = false;
    coordinator.prepareToTrash("m1", [&] { ready = true; });
    EXPECT_EQ(runner->commands.back(), "stop");
    EXPECT_FALSE(ready);
    // The worker's exit alone is not enough: the callback waits until the backend has recorded it
    // as well.
    runner->onExit(2);
    drain();
    EXPECT_FALSE(ready);
    backend->answerDone();
    drain();
    EXPECT_TRUE(ready);
    EXPECT_FALSE(coordinator.activeJob());

    // A worker of another meeting keeps running.
    coordinator.finishTrash(std::nullopt);
    drain();
    scanClaiming(leased(job("j3", "m2")));
    ready = false;
    coordinator.prepareToTrash("m1", [&] { ready = true; });
    EXPECT_TRUE(ready);
    EXPECT_EQ(runner->commands.back(), "stop") << "no new command was sent";
    // The single stop is the one sent for j2, so the worker of m2 was left alone.
    EXPECT_EQ(std::count(runner->commands.begin(), runner->commands.end(), "stop"), 1);
}

TEST_F(ProcessingCoordinatorTest, SpeakerSummaryIsRefusedDuringAThermalPause) {
    ProcessingCoordinator& coordinator = make();
    scanClaiming(std::nullopt);
    const ArchiveEntry entry("/library/weekly",
                             Meeting("Weekly sync", 10, {{"microphone", "Microphone", "microphone"}}, "microphone"));
    coordinator.setThermalState(ThermalState::critical);
    std::optional<std::string> refused;
    coordinator.requestSpeakerSummary(entry, "speaker-1", false, [&](ProcessingOutcome<std::string> outcome) {
        // Were the outcome a job id, std::get would throw here instead. That error is caught too,
        // but its text would not match the expected refusal.
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(outcome));
        } catch (const std::exception& error) {
            refused = error.what();
        }
    });
    EXPECT_EQ(refused, ProcessingCoordinator::speakerSummaryRefusal);
    EXPECT_EQ(std::count(backend->calls.begin(), backend->calls.end(), "summary:speaker-1"), 0);

    // The end of the thermal pause starts a scan by itself, which has to be answered before the
    // second request.
    coordinator.setThermalState(ThermalState::nominal);
    scanClaiming(std::nullopt);
    std::optional<std::string> jobID;
    coordinator.requestSpeakerSummary(entry, "speaker-1", true, [&](ProcessingOutcome<std::string> outcome) {
        jobID = std::get<std::string>(outcome);
    });
    EXPECT_EQ(backend->calls.back(), "summary:speaker-1:confirmed");
    backend->summaries.front()("job-7");
    backend->summaries.pop_front();
    drain();
    EXPECT_EQ(jobID, "job-7");
    // The meeting now counts as requested, and a scan follows so that the new job can be claimed.
    EXPECT_EQ(coordinator.requestedMeetingIDs().count(entry.meeting.id()), 1u);
    EXPECT_EQ(backend->refreshes.size(), 1u);
}

TEST_F(ProcessingCoordinatorTest, SettingsChangesStopTheWorkOfTheirKind) {
    struct Case {
        const char* name;
        ProcessingJob active;
        std::function<void(ProcessingPreferences&)> change;
        std::vector<std::string> commands;
    };
    // The last two rows make the same change and differ only in the kind of the active job:
    // diarization is stopped, transcription goes on. Where nothing has to stop, the worker is sent
    // "resume", even when no setting changed.
    const std::vector<Case> cases{
        {"sameSettings", leased(job("j", "m")), [](auto&) {}, {"resume"}},
        {"automaticOff", leased(job("j", "m")), [](auto& p) { p.enabled = false; }, {"stop"}},
        {"sentimentOff", leased(job("j", "m", ProcessingKind::sentiment)),
         [](auto& p) { p.sentiment.reset(); }, {"stop"}},
        {"diarizationChanged", leased(job("j", "m", ProcessingKind::diarization)),
         [](auto& p) {
             DiarizationPreferences changed;
             // Flipping the default makes the settings differ whatever that default is.
             changed.enabled = !changed.enabled;
             p.diarization = changed;
         },
         {"stop"}},
        {"diarizationChangeDuringTranscription", leased(job("j", "m")),
         [](auto& p) {
             DiarizationPreferences changed;
             changed.enabled = !changed.enabled;
             p.diarization = changed;
         },
         {"resume"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        backend = std::make_shared<FakeBackend>();
        runner = std::make_shared<FakeRunner>();
        preferences = ProcessingPreferences();
        preferences.enabled = true;
        // Sentiment is switched on in the starting settings so that the "sentimentOff" row has
        // something to remove.
        preferences.sentiment = SentimentPreferences();
        preferences.sentiment->enabled = true;
        ProcessingCoordinator& coordinator = make();
        scanClaiming(row.active);
        // The save counter runs on across the rows, so only the difference counts.
        const int savesBefore = saves;
        const auto revision = coordinator.revision();
        ProcessingPreferences updated = coordinator.preferences();
        row.change(updated);
        coordinator.updatePreferences(updated);
        EXPECT_EQ(runner->commands, row.commands);
        EXPECT_EQ(saves, savesBefore + 1);
        // Each update saves once and raises the revision once, even if the settings are the same.
        EXPECT_EQ(coordinator.revision(), revision + 1);
    }
}

TEST_F(ProcessingCoordinatorTest, UpdateRestartReservationWaitsForTheRunningJob) {
    ProcessingCoordinator& coordinator = make();
    scanClaiming(leased(job("j1", "m1")));
    EXPECT_FALSE(coordinator.reserveUpdateRestart());
    runner->onExit(0);
    drain();
    backend->answerDone();
    drain();
    // The exit is followed by a scan, which is finished here so that neither a job nor a scan is
    // open when the reservation is tried again.
    scanClaiming(std::nullopt);
    const auto revision = coordinator.revision();
    EXPECT_TRUE(coordinator.reserveUpdateRestart());
    EXPECT_TRUE(coordinator.reserveUpdateRestart());
    // A second reservation is granted as well but changes nothing, so the revision rises by one
    // and a single release ends it.
    EXPECT_EQ(coordinator.revision(), revision + 1);
    EXPECT_FALSE(coordinator.canRunWork());
    coordinator.releaseUpdateRestart();
    drain();
    EXPECT_TRUE(coordinator.canRunWork());
    // The release starts a scan, so work held back by the reservation is looked for again.
    EXPECT_EQ(backend->refreshes.size(), 1u);
}

TEST_F(ProcessingCoordinatorTest, AnswersArrivingAfterTheCoordinatorIsGoneDoNothing) {
    make();
    // Takes the reply out of the backend so that it can be called after the coordinator has been
    // destroyed.
    auto reply = std::move(backend->refreshes.front());
    backend->refreshes.pop_front();
    coordinator.reset();
    reply(Refresh{});
    // Also runs whatever the late reply may have posted. The test passes by getting through both
    // steps without touching the destroyed coordinator.
    drain();
    SUCCEED();
}

} // namespace
} // namespace mirvak
