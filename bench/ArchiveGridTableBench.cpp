// The archive's grid and table over a generated library of 10,000 finished
// meetings (rows made in memory, as the recorder would list them): the
// table's re-sort by each sortable column, its first show and a selection
// change reaching the footer bar; the grid's arrow moves (with the page
// growing under them) and its re-layout when the column count changes.
// The first show and the arrow moves run twice more through a recorder
// whose cloud backup is real: once with an empty queue, once with upload
// status lines (a synced-folder job on every second meeting, a Google Drive
// job on every fifth), which the cards and rows draw under their details.
#include "bench/OffscreenApplication.h"
#include "Mirvak/archive/ArchiveGridView.h"
#include "Mirvak/archive/ArchiveTableModel.h"
#include "Mirvak/archive/ArchiveTableView.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/cloud/CloudUploadState.h"
#include "Mirvak/recorder/RecorderEnvironment.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/support/MemorySecretStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/Uuid.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;

QApplication& application() { return bench::offscreenApplication(); }

const std::vector<ArchiveEntry>& library() {
    static const std::vector<ArchiveEntry> rows = [] {
        const std::vector<std::string> words = {"Budget", "design", "Hiring", "sync", "Customer", "review",
                                                "Roadmap", "standup", "Retro", "App"};
        const std::vector<SessionState> states = {SessionState::finalized, SessionState::finalized,
                                                  SessionState::incomplete, SessionState::paused};
        std::vector<ArchiveEntry> made;
        made.reserve(kMeetings);
        for (int index = 0; index < kMeetings; ++index) {
            const std::string title = words[static_cast<std::size_t>(index * 7 % 10)] + " " +
                                      words[static_cast<std::size_t>(index * 3 % 10)] + " " + std::to_string(index);
            Meeting meeting(title, 0, {{"S1", "Camera", "video"}, {"S2", "Microphone", "microphone"}});
            // Three years, some starts shared.
            meeting.startedAt = Date{1'700'000'000.0 - 9'000.0 * (index / 2)};
            meeting.state = states[static_cast<std::size_t>(index) % states.size()];
            if (index % 3 != 0) {
                MeetingEvidence evidence;
                evidence.provider = static_cast<MeetingProvider>(index % 3);
                meeting.detection = DetectionMetadata("O", evidence, "automatic");
            }
            if (index % 10 < 3) {
                CalendarEvent event;
                event.title = "Event " + std::to_string(index);
                CalendarAttendee attendee;
                attendee.name = "Person " + std::to_string(index % 97);
                event.attendees = {attendee, attendee};
                meeting.calendarEvent = event;
            }
            ArchiveEntry entry("/library/" + std::to_string(index), meeting);
            entry.durationSeconds = 30.0 + (index * 37 % 7200);
            entry.totalMediaBytes = static_cast<std::int64_t>(index) * 7'919'777 % 4'000'000'000LL;
            made.push_back(std::move(entry));
        }
        return made;
    }();
    return rows;
}

ArchivePresentationContext contextFor(ArchivePresentationBindings& bindings) {
    static const SharedArchiveEntries shared = sharedArchiveEntries(library());
    ArchivePresentationContext context;
    context.entries = shared;
    context.revision = 1;
    context.bindings = &bindings;
    context.openInSequence = [](const ArchiveEntry&, const SharedArchiveEntries&) {};
    return context;
}

// A recorder over an empty library whose cloud backup reads a queue file
// written beforehand: with `withJobs`, a synced-folder job for every second
// meeting of the library and a Google Drive job for every fifth, of every
// phase. Made once per kind and kept until the process ends, so its
// coordinator's thread is never stopped during a measurement.
RecorderStore& recorderWithUploads(bool withJobs) {
    struct Recorder {
        bench::ScratchFolder folder{"archive-uploads-bench"};
        std::shared_ptr<CloudUploadCoordinator> cloud;
        std::unique_ptr<RecorderStore> store;
    };
    const auto make = [](bool jobs) {
        auto* made = new Recorder;
        const std::filesystem::path root = made->folder.path() / "Library";
        const std::filesystem::path queue = CloudUploadCoordinator::cloudFolder(root) / "queue.json";
        std::filesystem::create_directories(queue.parent_path());
        CloudUploadState state;
        const CloudUploadPhase phases[] = {CloudUploadPhase::uploaded, CloudUploadPhase::failed,
                                           CloudUploadPhase::pending, CloudUploadPhase::cancelled};
        for (int index = 0; jobs && index < kMeetings; ++index) {
            const ArchiveEntry& entry = library()[static_cast<std::size_t>(index)];
            for (const auto destination : {CloudStorageDestination::iCloudDrive, CloudStorageDestination::googleDrive}) {
                if ((destination == CloudStorageDestination::iCloudDrive && index % 2 != 0) ||
                    (destination == CloudStorageDestination::googleDrive && index % 5 != 0)) {
                    continue;
                }
                CloudUploadJob job;
                job.id = Uuid::random().text();
                job.meetingID = entry.id();
                job.meetingTitle = entry.meeting.title();
                job.source = entry.directory.string();
                job.destination = destination;
                job.phase = phases[static_cast<std::size_t>(index / 2) % 4];
                if (job.phase == CloudUploadPhase::failed) {
                    job.problem = "Google Drive refused the upload.";
                }
                state.jobs.push_back(std::move(job));
            }
        }
        std::ofstream(queue) << state.encode();
        CloudUploadCoordinator::Services services;
        services.keyring = std::make_shared<MemorySecretStore>();
        made->cloud = CloudUploadCoordinator::make(root, std::move(services));
        made->cloud->start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (made->cloud->phase() != CloudUploadCoordinator::Phase::running &&
               std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        RecorderEnvironment environment = bench::quietEnvironment(made->folder.path());
        environment.makeCloudUploads = [cloud = made->cloud](const std::filesystem::path&) { return cloud; };
        made->store = std::make_unique<RecorderStore>(Archive(root), environment);
        return made;
    };
    static Recorder* empty = make(false);
    static Recorder* full = make(true);
    return *(withJobs ? full : empty)->store;
}

ArchivePresentationContext contextWithUploads(ArchivePresentationBindings& bindings, bool withJobs) {
    ArchivePresentationContext context = contextFor(bindings);
    context.store = &recorderWithUploads(withJobs);
    return context;
}

// One header click per iteration on a column already first: the rows are
// re-sorted with their keys made (the first click made them).
void BM_TableResortByColumn(benchmark::State& state) {
    application();
    ArchivePresentationBindings bindings;
    ArchiveTableView table;
    table.resize(1400, 800);
    table.update(contextFor(bindings));
    const auto column = static_cast<int>(state.range(0));
    table.sortBy(column);
    for (auto _ : state) {
        table.sortBy(column);
        benchmark::DoNotOptimize(table.model()->entryAt(0));
    }
    state.SetLabel(ArchiveTableModel::header(static_cast<ArchiveTableColumn>(column)).toStdString());
}
BENCHMARK(BM_TableResortByColumn)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The first sort of a column, collation keys included.
void BM_TableFirstSortOfATextColumn(benchmark::State& state) {
    application();
    ArchivePresentationBindings bindings;
    ArchiveTableView table;
    for (auto _ : state) {
        state.PauseTiming();
        bindings.tableSort = ArchiveTableSortOrder{};
        table.update(contextFor(bindings));
        state.ResumeTiming();
        table.sortBy(static_cast<int>(ArchiveTableColumn::title));
    }
}
BENCHMARK(BM_TableFirstSortOfATextColumn)->Unit(benchmark::kMillisecond);

void BM_TableFirstShow(benchmark::State& state) {
    application();
    for (auto _ : state) {
        ArchivePresentationBindings bindings;
        ArchiveTableView table;
        table.resize(1400, 800);
        table.update(contextFor(bindings));
        benchmark::DoNotOptimize(table.grab());
    }
}
BENCHMARK(BM_TableFirstShow)->Unit(benchmark::kMillisecond);

// Argument: 0 an empty queue, 1 upload status lines.
void BM_TableFirstShowThroughARecorder(benchmark::State& state) {
    application();
    const bool withJobs = state.range(0) != 0;
    recorderWithUploads(withJobs);
    for (auto _ : state) {
        ArchivePresentationBindings bindings;
        ArchiveTableView table;
        table.resize(1400, 800);
        table.update(contextWithUploads(bindings, withJobs));
        benchmark::DoNotOptimize(table.grab());
    }
    int withLines = 0;
    for (const ArchiveEntry& entry : library()) {
        withLines += recorderWithUploads(withJobs).cloudUploads().jobs(entry.id()).empty() ? 0 : 1;
    }
    state.counters["meetings_with_uploads"] = withLines;
}
BENCHMARK(BM_TableFirstShowThroughARecorder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TableSelectionUpdatesTheFooter(benchmark::State& state) {
    application();
    ArchivePresentationBindings bindings;
    ArchiveTableView table;
    table.resize(1400, 800);
    table.update(contextFor(bindings));
    int row = 0;
    for (auto _ : state) {
        table.table()->selectRow(row);
        row = (row + 1) % 40;
    }
}
BENCHMARK(BM_TableSelectionUpdatesTheFooter)->Unit(benchmark::kMicrosecond);

// Down through the whole library from the top: every few presses grows
// the page by 30.
void BM_GridArrowMove(benchmark::State& state) {
    application();
    ArchivePresentationBindings bindings;
    auto grid = std::make_unique<ArchiveGridView>();
    grid->resize(1200, 800);
    grid->update(contextFor(bindings));
    int presses = 0;
    for (auto _ : state) {
        grid->handleKey(Qt::Key_Down);
        if (++presses == 2000) {
            state.PauseTiming();
            grid = std::make_unique<ArchiveGridView>();
            grid->resize(1200, 800);
            grid->update(contextFor(bindings));
            presses = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_GridArrowMove)->Unit(benchmark::kMicrosecond);

// Argument: 0 an empty queue, 1 upload status lines.
void BM_GridArrowMoveThroughARecorder(benchmark::State& state) {
    application();
    const bool withJobs = state.range(0) != 0;
    recorderWithUploads(withJobs);
    ArchivePresentationBindings bindings;
    auto grid = std::make_unique<ArchiveGridView>();
    grid->resize(1200, 800);
    grid->update(contextWithUploads(bindings, withJobs));
    int presses = 0;
    for (auto _ : state) {
        grid->handleKey(Qt::Key_Down);
        if (++presses == 2000) {
            state.PauseTiming();
            grid = std::make_unique<ArchiveGridView>();
            grid->resize(1200, 800);
            grid->update(contextWithUploads(bindings, withJobs));
            presses = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_GridArrowMoveThroughARecorder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Widths alternating between three and four columns, on a page grown to
// 3,000 cards: the layout alone.
void BM_GridColumnCountChange(benchmark::State& state) {
    application();
    ArchivePresentationBindings bindings;
    ArchiveGridView grid;
    grid.resize(1000, 800);
    grid.show();
    grid.update(contextFor(bindings));
    QApplication::processEvents();
    while (grid.shownCount() < 3000) {
        grid.loadMore();
    }
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        // The resize event arrives at once (the grid is visible) and lays
        // out; the repaint it asks for is left out of the time.
        grid.resize(wide ? 1300 : 1000, 800);
        benchmark::DoNotOptimize(grid.columnCount());
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["layouts"] = grid.layoutPasses();
}
BENCHMARK(BM_GridColumnCountChange)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
