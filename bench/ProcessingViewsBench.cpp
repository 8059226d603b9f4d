// The Processing settings pane offscreen over a coordinator whose queue
// holds 10,000 jobs: the pane's first build (which lists the last 100) and
// the update after one shown job changes state; and the post-recording
// panel's offer for one meeting over the same 10,000 jobs, which the panel
// computes again on every change of the coordinator, and the panel's own
// update and repaint after one job of its meeting changes state.
//
//   build/bench/ProcessingViewsBench
#include "bench/OffscreenApplication.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/processing-views/PostRecordingProcessingRules.h"
#include "Mirvak/processing-views/PostRecordingProcessingView.h"
#include "Mirvak/processing-views/ProcessingSettingsView.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QPixmap>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace mirvak {
namespace {

QApplication& application() { return bench::offscreenApplication(true); }

// A queue held in memory that answers within the call, without a thread or a process. It never
// hands out a job, so job states in it change only where a benchmark writes them.
class Queue : public ProcessingScheduling {
public:
    // Written directly by the benchmarks. The coordinator learns of a change only when it asks for
    // the next refresh.
    std::vector<ProcessingJob> jobs;
    void refresh(const ProcessingPreferences&, bool, Reply<Refresh> reply) override { reply(Refresh{jobs, {}, {}}); }
    // Drops the reply, so a continuation passed here never runs.
    void requestSpeakerSummary(const ArchiveEntry&, const std::string&, const SummaryPreferences&, bool,
                               Reply<std::string>) override {}
    // An empty optional means there is nothing to claim, which keeps the coordinator from getting
    // work through this queue.
    void claim(Reply<std::optional<ProcessingJob>> reply) override { reply(std::optional<ProcessingJob>()); }
    void returnJob(const ProcessingJob&, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
    void retry(const std::string&, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
    void workerExited(const ProcessingJob&, int, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
};

// The folder is declared first because the defaults and the catalog are initialised from it, and
// members are initialised in the order of their declaration.
struct Fixture {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "mirvak-processing-views-bench";
    UserDefaults defaults{folder / "defaults.json"};
    CatalogService catalog{Archive(folder / "Library")};
    // Shared with the coordinator as its backend, so that a benchmark can change a job in the very
    // list the coordinator reads.
    std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    std::unique_ptr<ProcessingCoordinator> coordinator;

    Fixture() {
        for (int index = 0; index < 10'000; ++index) {
            ProcessingJob job;
            job.id = "job-" + std::to_string(index);
            job.request.kind = ProcessingKind::transcription;
            job.request.sourceID = "application_audio";
            job.request.directory = "/home/user/Mirvak/Meeting " + std::to_string(index);
            // Indexes divisible by 7 fail, from 0 to 9,996: 1,429 failed jobs and 8,571 succeeded
            // ones. Jobs 5,000 and 9,999, which the benchmarks change later, both start as
            // succeeded.
            job.state = index % 7 == 0 ? ProcessingJobState::failed : ProcessingJobState::succeeded;
            if (job.state == ProcessingJobState::failed) {
                job.lastError = "whisper-cli exited with status 1";
            }
            queue->jobs.push_back(std::move(job));
        }
        ProcessingCoordinator::Services services;
        services.backend = queue;
        // Runs posted work at once on the calling thread, so the coordinator's continuations need
        // no event loop here.
        services.post = [](std::function<void()> work) { work(); };
        coordinator = std::make_unique<ProcessingCoordinator>(ProcessingPreferences(), std::move(services));
        // Comes after the queue is filled, so the coordinator cannot see a partial list.
        coordinator->activate(false);
    }
    ~Fixture() {
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_FirstBuild(benchmark::State& state) {
    // Qt needs the application object before the first widget is constructed.
    application();
    Fixture fixture;
    for (auto _ : state) {
        // The view lives for one iteration, so its destruction is timed along with its
        // construction. It is never shown, so no painting on a screen is included.
        ProcessingSettingsView view(*fixture.coordinator, fixture.catalog, fixture.defaults);
        view.resize(720, 780);
        benchmark::DoNotOptimize(view.sizeHint());
    }
}
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond);

void BM_OneJobChangesState(benchmark::State& state) {
    application();
    Fixture fixture;
    // Built once outside the loop, so that only updates of an existing pane are timed.
    ProcessingSettingsView view(*fixture.coordinator, fixture.catalog, fixture.defaults);
    view.resize(720, 780);
    bool failed = false;
    for (auto _ : state) {
        // The last job is among the 100 the pane lists. It goes from succeeded to running in the
        // first iteration and then alternates between failed and running, so each iteration brings
        // a real change.
        fixture.queue->jobs.back().state = failed ? ProcessingJobState::failed : ProcessingJobState::running;
        failed = !failed;
        // The new state has to be in the queue before the scan is requested, since the coordinator
        // reads jobs only through its backend.
        fixture.coordinator->scheduleScan();
        // The loop processes no events, so the pane is told to update directly and does not depend
        // on a queued notification.
        view.refresh();
    }
}
BENCHMARK(BM_OneJobChangesState)->Unit(benchmark::kMillisecond);

// A finished meeting recorded with transcription off whose request is
// queued: the offer scans the whole job list for its jobs.
void BM_PanelOffer(benchmark::State& state) {
    Fixture fixture;
    Meeting meeting("Weekly sync", 10,
                    {Source{"meeting_view", "Meeting window", "video"},
                     Source{"application_audio", "Meeting audio", "audio"}});
    meeting.state = SessionState::finalized;
    RecordingOptions options;
    options.video = true;
    options.applicationAudio = true;
    meeting.recordingOptions = options;
    meeting.segments = {Segment{"7E57A1D0-0000-4000-8000-000000000001", "application_audio", "a.mov", 0, 30, 1,
                                std::string(64, 'a')}};
    meeting.postRecordingProcessing = PostRecordingProcessingRequest{Date{1700000000}, std::nullopt};
    post_recording_rules::QueueState queue{fixture.queue->jobs, false, SummaryPreferences()};
    // The only job given this meeting's ID sits in the middle of the list, about 5,000 entries
    // from either end, so a search from neither end finds it early.
    queue.jobs[5000].request.meetingID = meeting.id();
    queue.jobs[5000].state = ProcessingJobState::running;
    for (auto _ : state) {
        // The inputs stay the same between iterations, so each one repeats the same computation.
        benchmark::DoNotOptimize(post_recording_rules::offer(meeting, {}, false, queue));
    }
}
BENCHMARK(BM_PanelOffer)->Unit(benchmark::kMicrosecond);

// A runner that starts nothing and never calls the exit function it is given, so no job can finish
// by itself and disturb the states the benchmark sets.
class IdleRunner : public ProcessingRunning {
public:
    void start(const ProcessingJob&, const ProcessingPreferences&, std::function<void(int)>) override {}
    void send(const std::string&) override {}
    void stop() override {}
};

// The panel itself in a recorder whose coordinator holds the 10,000 jobs:
// the meeting's job turns from running to failed and back, the coordinator
// scans, and the panel follows and paints (its offer, its rows and the
// pixels).
void BM_PanelRedrawAfterOneJobChanges(benchmark::State& state) {
    application();
    Fixture fixture;
    Meeting meeting("Weekly sync", 10,
                    {Source{"meeting_view", "Meeting window", "video"},
                     Source{"application_audio", "Meeting audio", "audio"}});
    meeting.state = SessionState::finalized;
    RecordingOptions options;
    options.video = true;
    options.applicationAudio = true;
    meeting.recordingOptions = options;
    meeting.segments = {Segment{"7E57A1D0-0000-4000-8000-000000000001", "application_audio", "a.mov", 0, 30, 1,
                                std::string(64, 'a')}};
    meeting.postRecordingProcessing = PostRecordingProcessingRequest{Date{1700000000}, std::nullopt};
    // The meeting must be on disk before the store is constructed, because the store lists what it
    // loads from this library.
    const std::filesystem::path folder = Archive(fixture.folder / "Library").create(meeting);
    // The meeting's ID and its folder tie job 5,000 to the meeting on disk. Without the tie,
    // changing the job's state would not concern the panel's meeting.
    fixture.queue->jobs[5000].request.meetingID = meeting.id();
    fixture.queue->jobs[5000].request.directory = folder;
    fixture.queue->jobs[5000].state = ProcessingJobState::running;

    // Filled by the factory below, so the benchmark keeps a handle on the coordinator the store
    // uses. It is separate from the fixture's own coordinator, though both read the same queue.
    std::shared_ptr<ProcessingCoordinator> coordinator;
    RecorderEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(fixture.folder / "recorder-defaults.json");
    environment.applicationSupportRoot = fixture.folder / "support";
    environment.captureAccessCheck = [] { return true; };
    environment.microphoneAuthorized = [] { return true; };
    // Captures by reference, so the coordinator variable and the fixture must outlive the store.
    // They do, as they are declared before it and destroyed after it.
    environment.makeProcessing = [&] {
        ProcessingCoordinator::Services services;
        services.backend = fixture.queue;
        services.runner = std::make_shared<IdleRunner>();
        // Discards the preferences, so the coordinator writes none to disk through this service.
        services.save = [](const ProcessingPreferences&) {};
        services.post = [](std::function<void()> work) { work(); };
        coordinator = std::make_shared<ProcessingCoordinator>(ProcessingPreferences(), std::move(services));
        return coordinator;
    };
    RecorderStore store(Archive(fixture.folder / "Library"), environment);
    // The loaded list arrives through the event loop, so waiting without processing events would
    // never end. The 10 is the limit in milliseconds for one round.
    while (!store.archiveLoaded()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const auto listed = std::find_if(store.entries().begin(), store.entries().end(),
                                     [&](const ArchiveEntry& entry) { return entry.id() == meeting.id(); });
    // The coordinator stays null if the store never called the factory, and the search gives end()
    // if the meeting was not listed. Neither may be dereferenced, so the benchmark stops before
    // its loop.
    if (!coordinator || listed == store.entries().end()) {
        state.SkipWithError("the meeting or the coordinator is missing");
        return;
    }
    coordinator->activate(false);
    // The scan and the events that follow bring in the running state before the panel is built, so
    // this first update is not timed.
    coordinator->scheduleScan();
    QCoreApplication::processEvents();
    PostRecordingProcessingView panel(*listed, {}, false, &store);
    panel.resize(460, panel.sizeHint().height());
    // Created after the resize, so it has the panel's final size, and reused so that its
    // allocation stays out of the loop.
    QPixmap pixels(panel.size());
    bool failed = false;
    const bool panelOnly = state.range(0) == 1;
    for (auto _ : state) {
        // Flipped before use: the job starts as running, so the first iteration makes it failed
        // and the second makes it running again.
        failed = !failed;
        if (panelOnly) {
            // The coordinator's scan (the job list copied from the queue)
            // left out: what the panel itself does on a change.
            state.PauseTiming();
        }
        fixture.queue->jobs[5000].state = failed ? ProcessingJobState::failed : ProcessingJobState::running;
        coordinator->scheduleScan();
        // Delivers notifications the scan may have queued. With argument 0 this is timed, as part
        // of the whole update.
        QCoreApplication::processEvents();
        if (panelOnly) {
            state.ResumeTiming();
            // The panel may already have followed the change while the clock was paused, so the
            // refresh is requested again to have its work in the timed part.
            panel.refresh();
        }
        // Paints into the pixmap within the call, so the panel need not be shown and no paint
        // event has to be awaited.
        panel.render(&pixels);
    }
    state.counters["jobs"] = static_cast<double>(fixture.queue->jobs.size());
}
// 0: the whole update, the coordinator's scan included; 1: the panel's own
// offer, rows and paint.
BENCHMARK(BM_PanelRedrawAfterOneJobChanges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
