// The widget's status publisher as the GUI thread feels it.
//
// - PublishPass: one pass over a recorder with 10,000 finished meetings
//   (status read and write injected, answering at once): goal under 1 ms.
//   The pass stops at the 8th finished meeting.
// - ProcessingLabels: the labels of 500 processing jobs, the part of a pass
//   that grows with the queue.
// - SnapshotWrite: one write of the status file through the writer's own
//   executor, fsync included (never on the GUI thread; reported).
// - ChangeBurst: 1,000 watched changes within one turn of the event loop;
//   counter "writes" (goal: at most 3).
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/automation/WidgetSnapshotPublisher.h"
#include "Mirvak/recording/automation/WidgetSnapshotWriter.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr int kMeetings = 10'000;

// Qt keeps references to argc and argv for the application's whole life, so all three are static
// rather than locals. The application object is made on the first call and never deleted, so later
// calls return the same one.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "WidgetPublisherBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

struct Library {
    fs::path folder = fs::temp_directory_path() / ("mirvak-widget-bench-" + std::to_string(::getpid()));
    std::unique_ptr<RecorderStore> store;

    // The meetings are written through an Archive of their own before the store opens the same
    // folder, so the store finds the full set when it loads.
    Library() {
        application();
        fs::create_directories(folder / "Library");
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        const Archive archive(folder / "Library");
        for (int m = 0; m < kMeetings; ++m) {
            Meeting meeting("Meeting " + std::to_string(m), 100, {{"microphone", "Microphone", "microphone"}},
                            "microphone");
            meeting.startedAt = Date{1'700'000'000.0 + m * 3600.0};
            meeting.state = SessionState::finalized;
            archive.create(meeting);
        }
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
        environment.applicationSupportRoot = folder / "support";
        store = std::make_unique<RecorderStore>(Archive(folder / "Library"), environment);
        // Loading finishes through the event loop, so this thread must keep turning it; going on
        // earlier could let the benchmarks time a partly filled store.
        while (!store->archiveLoaded()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }
    ~Library() {
        store.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Library& library() {
    static Library* shared = new Library();
    return *shared;
}

// Replaces the publisher's outside calls with counters that answer within the call itself, so a
// pass waits on no other process or disk. The lambdas hold this, so a Counting must outlive its
// publisher; the benchmarks declare it first, so it is destroyed last.
struct Counting {
    int reads = 0;
    int writes = 0;
    WidgetSnapshotPublisher::Functions functions() {
        WidgetSnapshotPublisher::Functions f;
        f.readStatus = [this](RecordingAutomationActions::Answer<RecorderAutomationSnapshot> answer) {
            ++reads;
            answer({RecorderAutomationState::idle, 0, ""}, nullptr);
        };
        f.writeSnapshot = [this](const RecorderWidgetSnapshot&, std::function<void(std::exception_ptr)> done) {
            ++writes;
            done(nullptr);
        };
        f.reloadTimeline = [] {};
        // The callback is dropped, so no heartbeat adds a pass to the ones being timed.
        f.heartbeat = [](QObject*, std::function<void()>) {};
        return f;
    }
};

// Turns the event loop at least once before asking isPublishing(), because a pass that is only
// scheduled may not count as publishing yet.
void settle(const WidgetSnapshotPublisher& publisher) {
    do {
        QCoreApplication::processEvents();
    } while (publisher.isPublishing());
}

void PublishPass(benchmark::State& state) {
    Library& shared = library();
    Counting counting;
    WidgetSnapshotPublisher publisher(*shared.store, counting.functions());
    // Lets any pass left from construction end here, outside the timed loop.
    settle(publisher);
    for (auto _ : state) {
        publisher.schedulePublish();
        settle(publisher);
    }
    state.counters["entries"] = static_cast<double>(shared.store->entries().size());
}
BENCHMARK(PublishPass)->Unit(benchmark::kMicrosecond);

void ProcessingLabels(benchmark::State& state) {
    std::vector<ProcessingJob> jobs;
    for (int j = 0; j < 500; ++j) {
        ProcessingJob job;
        // Two jobs share each meeting, a transcription and a summary, so 500 jobs cover 250
        // meetings. Every fifth job runs: job 5 is the running summary of meeting-2, job 6 the
        // queued transcription of meeting-3.
        job.request.meetingID = "meeting-" + std::to_string(j / 2);
        job.request.kind = j % 2 == 0 ? ProcessingKind::transcription : ProcessingKind::summary;
        job.state = j % 5 == 0 ? ProcessingJobState::running : ProcessingJobState::queued;
        jobs.push_back(job);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(WidgetSnapshotPublisher::processingLabels(jobs));
    }
}
BENCHMARK(ProcessingLabels)->Unit(benchmark::kMicrosecond);

void SnapshotWrite(benchmark::State& state) {
    // Called for its side effect: the constructor sets XDG_DATA_HOME to a folder of the benchmark
    // before the writer is made.
    Library& shared = library();
    (void)shared;
    WidgetSnapshotWriter writer;
    const RecorderWidgetSnapshot snapshot =
        RecorderWidgetSnapshot::make(Date::now(), WidgetRecorderState::recording, 12, "Weekly sync", {}, true);
    for (auto _ : state) {
        writer.write(snapshot).get();
    }
}
BENCHMARK(SnapshotWrite)->Unit(benchmark::kMillisecond);

void ChangeBurst(benchmark::State& state) {
    Library& shared = library();
    Counting counting;
    WidgetSnapshotPublisher publisher(*shared.store, counting.functions());
    settle(publisher);
    int writes = 0;
    for (auto _ : state) {
        // Counted as a difference, since writes accumulate over all iterations; the reported
        // figure is that of the last burst.
        const int before = counting.writes;
        // The loop processes no events between the titles, so work the publisher defers waits for
        // settle().
        for (int i = 0; i < 1000; ++i) {
            shared.store->setTitle("Burst " + std::to_string(i));
        }
        settle(publisher);
        writes = counting.writes - before;
    }
    state.counters["writes"] = writes;
}
BENCHMARK(ChangeBurst)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace mirvak
