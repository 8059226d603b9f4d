// The archive timeline over 10,000 meetings spread over three years, on
// the offscreen platform: evaluating it (order, first page, headings), its
// first paint, a new revision of the same rows, growing the page, a scroll
// frame on a page of 3,000 rows, and the GUI-thread work of one poster
// frame (storing it and drawing its card). The memory a page of rows
// holds is reported as RSS growth per 1,000 rows.
#include "bench/OffscreenApplication.h"
#include "Mirvak/archive/ArchiveTimelineCard.h"
#include "Mirvak/archive/ArchiveTimelineView.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "bench/support/ProcessFigures.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;

QApplication& application() { return bench::offscreenApplication(); }

// Meetings a few hours apart over three years, in shuffled order, with
// three sources each and a calendar event on every third.
const std::vector<ArchiveEntry>& rows() {
    static const std::vector<ArchiveEntry> entries = [] {
        std::vector<ArchiveEntry> made;
        made.reserve(kMeetings);
        const double threeYears = 3 * 365.0 * 86'400;
        for (int index = 0; index < kMeetings; ++index) {
            Meeting meeting("Meeting " + std::to_string(index), 0,
                            {{"display", "Window", "video"}, {"app", "App", "audio"}, {"mic", "Mic", "microphone"}});
            meeting.state = SessionState::finalized;
            const int shuffled = (index * 7919) % kMeetings;
            meeting.startedAt = Date{1'700'000'000 + threeYears * shuffled / kMeetings};
            if (index % 3 == 0) {
                CalendarEvent event;
                event.title = "Planning " + std::to_string(index);
                meeting.calendarEvent = event;
            }
            made.emplace_back("/library/" + meeting.id(), meeting);
        }
        return made;
    }();
    return entries;
}

ArchivePresentationContext contextOf(std::int64_t revision) {
    static const SharedArchiveEntries shared = sharedArchiveEntries(rows());
    ArchivePresentationContext context;
    context.entries = shared;
    context.revision = revision;
    return context;
}

std::unique_ptr<ArchiveTimelineView> shownTimeline() {
    auto view = std::make_unique<ArchiveTimelineView>();
    view->resize(1100, 800);
    view->update(contextOf(1));
    view->show();
    QApplication::processEvents();
    return view;
}

void BM_EvaluateTimeline(benchmark::State& state) {
    application();
    const ArchivePresentationContext context = contextOf(1);
    ArchiveTimelineView view;
    view.resize(1100, 800);
    std::int64_t revision = 1;
    for (auto _ : state) {
        state.PauseTiming(); // the browser's copy of its rows
        ArchivePresentationContext next = context;
        next.revision = ++revision;
        state.ResumeTiming();
        view.update(next);
    }
}
BENCHMARK(BM_EvaluateTimeline)->Unit(benchmark::kMillisecond);

void BM_FirstPaint(benchmark::State& state) {
    application();
    for (auto _ : state) {
        auto view = std::make_unique<ArchiveTimelineView>();
        view->resize(1100, 800);
        view->update(contextOf(1));
        benchmark::DoNotOptimize(view->grab());
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_NewRevisionSameRows(benchmark::State& state) {
    application();
    auto view = shownTimeline();
    const ArchivePresentationContext context = contextOf(1);
    std::int64_t revision = 1;
    for (auto _ : state) {
        state.PauseTiming(); // the browser's copy of its rows
        ArchivePresentationContext next = context;
        next.revision = ++revision;
        state.ResumeTiming();
        view->update(next);
        view->list()->viewport()->repaint();
    }
}
BENCHMARK(BM_NewRevisionSameRows)->Unit(benchmark::kMillisecond);

void BM_GrowPage(benchmark::State& state) {
    application();
    auto view = shownTimeline();
    for (auto _ : state) {
        if (view->shownRows() >= 3000) {
            state.PauseTiming();
            view = shownTimeline();
            state.ResumeTiming();
        }
        view->loadMore();
        view->list()->doItemsLayout();
    }
}
BENCHMARK(BM_GrowPage)->Unit(benchmark::kMillisecond);

void BM_ScrollFrameOnThreeThousandRows(benchmark::State& state) {
    application();
    const double before = bench::residentMegabytes();
    auto view = shownTimeline();
    while (view->shownRows() < 3000) {
        view->loadMore();
    }
    view->list()->doItemsLayout();
    QApplication::processEvents();
    state.counters["rss_mb_per_1000_rows"] = (bench::residentMegabytes() - before) / 3.0;
    QScrollBar* bar = view->list()->verticalScrollBar();
    int step = 120;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0) {
            step = -step;
        }
        bar->setValue(bar->value() + step);
        QApplication::processEvents(); // the near rows ask for their previews
        view->list()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollFrameOnThreeThousandRows)->Unit(benchmark::kMillisecond);

// What the GUI thread does with one decoded, scaled frame: keep it and
// draw the card that shows it.
void BM_ThumbnailOnTheGuiThread(benchmark::State& state) {
    application();
    QWidget style;
    const ArchiveEntry& entry = rows().front();
    const ArchiveTimelineCard::Fonts fonts = ArchiveTimelineCard::Fonts::of(style.font());
    const ArchiveTimelineCard::Look look = ArchiveTimelineCard::Look::of(style.palette());
    const ArchiveTimelineCard card = ArchiveTimelineCard::make(entry, std::nullopt, nullptr, 900, fonts);
    QImage frame(480, 270, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    QImage canvas(900, card.height(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::optional<QImage> kept = frame; // stored in the row
        QPainter painter(&canvas);
        card.paint(painter, style, look, fonts, entry, &*kept, true, false);
    }
}
BENCHMARK(BM_ThumbnailOnTheGuiThread)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
