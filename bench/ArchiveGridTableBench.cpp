// The archive's grid and table over a generated library of 10,000 finished
// meetings (rows made in memory, as the recorder would list them): the
// table's re-sort by each sortable column, its first show and a selection
// change reaching the footer bar; the grid's arrow moves (with the page
// growing under them) and its re-layout when the column count changes.
#include "bench/OffscreenApplication.h"
#include "Mirvak/archive/ArchiveGridView.h"
#include "Mirvak/archive/ArchiveTableModel.h"
#include "Mirvak/archive/ArchiveTableView.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdlib>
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
