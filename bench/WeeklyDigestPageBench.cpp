// The insight views over a recorder, offscreen. The weekly digest page on
// a week of 60 meetings with 12 highlights shown (8 more left out) and 10
// meetings without transcripts: the page from nothing to its first paint
// (the digest computed off the GUI thread on the way; without summaries
// every meeting is also a missing row), switching to a week
// already computed (layout and paint), and a resize across 820 px.
//
// The library is made afresh for each run (its week is the current one),
// under MIRVAK_BENCH_FOLDER or in the temporary folder.
#include "bench/OffscreenApplication.h"
#include "bench/support/BenchLibrary.h"
#include "Mirvak/insights/WeeklyDigestView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace mirvak {
namespace {

constexpr int kMeetings = 60;
constexpr int kMarked = 20;
constexpr int kUntranscribed = 10;

// 60 meetings between the start of the current week and now, and as many
// the week before.
void generateLibrary(const std::filesystem::path& root) {
    const Archive archive(root);
    const Date now = Date::now();
    const MeetingDigestPeriod week = MeetingDigestPeriod::week(now, ZonedCalendar::current());
    const double step = (now.secondsSince1970 - week.start.secondsSince1970) / (kMeetings + 1);
    for (int m = 0; m < 2 * kMeetings; ++m) {
        const bool current = m < kMeetings;
        const double start = current ? week.start.secondsSince1970 + step * (m + 1)
                                     : week.start.secondsSince1970 - 3'600.0 * (m - kMeetings + 1);
        const Meeting meeting = bench::finishedThreeSourceMeeting("Meeting " + std::to_string(m), Date{start}, 5);
        const std::filesystem::path folder = archive.create(meeting);
        if (!current) {
            continue;
        }
        if (m < kMarked) {
            MomentArtifacts::save({{"marker-" + std::to_string(m), 42, "Decision " + std::to_string(m),
                                    "Agreed to follow up with the team"}},
                                  folder, meeting.id());
        }
        if (m >= kUntranscribed) {
            for (const char* source : {"application_audio", "microphone"}) {
                TranscriptDocument document("rev-" + std::to_string(m) + source, meeting.id(), source, "model",
                                            "en-US",
                                            {TranscriptUtterance{"u1", 0, 1, "We went through the plan for the week.",
                                                                 std::nullopt, std::nullopt}});
                TranscriptArtifacts::save(document, folder);
            }
        }
    }
}

RecorderStore& store() {
    bench::offscreenApplication();
    static bench::BenchLibrary library(
        {.keptName = "insights-views-bench", .temporaryPrefix = "mirvak-insights-views-bench", .reusable = false},
        generateLibrary);
    static RecorderStore shared(Archive(library.root()), library.environment());
    bench::serveUntil([] { return shared.archiveLoaded(); });
    return shared;
}

Theme lightTheme() { return Theme{}; }

bool loaded(const WeeklyDigestView& view) { return view.model().digest() && !view.model().isLoading(); }

void BM_WeeklyDigestFirstLayoutAndPaint(benchmark::State& state) {
    RecorderStore& recorder = store();
    bool generated = true;
    double missing = 0;
    for (auto _ : state) {
        auto* view = new WeeklyDigestView(recorder, lightTheme, {}, &bench::hostWindow());
        view->resize(1200, 900);
        view->show();
        bench::serveUntil([view] { return loaded(*view); });
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        const MeetingDigest& digest = *view->model().digest();
        generated = generated && digest.current.count == kMeetings && digest.highlights.size() == 12;
        missing = static_cast<double>(digest.missing.size());
        delete view;
        state.ResumeTiming();
    }
    // The generated meetings have no summaries, so every one of them is a
    // missing row: more rows than a usual week, not fewer.
    state.counters["missing rows"] = missing;
    if (!generated) {
        state.SkipWithError("the week is not the generated one");
    }
}
BENCHMARK(BM_WeeklyDigestFirstLayoutAndPaint)->Unit(benchmark::kMillisecond);

void BM_WeeklyDigestSwitchToACachedWeek(benchmark::State& state) {
    RecorderStore& recorder = store();
    WeeklyDigestView view(recorder, lightTheme, {}, &bench::hostWindow());
    view.resize(1200, 900);
    view.show();
    bench::serveUntil([&] { return loaded(view); });
    view.previousWeekButton()->click();
    bench::serveUntil([&] { return loaded(view); });
    bool current = false;
    for (auto _ : state) {
        current = !current;
        (current ? view.thisWeekButton() : view.previousWeekButton())->click();
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(view.grab());
        if (view.model().isLoading()) {
            state.SkipWithError("the week was computed again");
        }
    }
}
BENCHMARK(BM_WeeklyDigestSwitchToACachedWeek)->Unit(benchmark::kMillisecond);

void BM_WeeklyDigestResizeAcross820(benchmark::State& state) {
    RecorderStore& recorder = store();
    WeeklyDigestView view(recorder, lightTheme, {}, &bench::hostWindow());
    view.resize(1200, 900);
    view.show();
    bench::serveUntil([&] { return loaded(view); });
    QCoreApplication::sendPostedEvents();
    const int builds = view.builds();
    bool wide = true;
    for (auto _ : state) {
        wide = !wide;
        view.resize(wide ? 820 : 819, 900);
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(view.isWide());
    }
    if (view.builds() != builds) {
        state.SkipWithError("the page was built again");
    }
}
BENCHMARK(BM_WeeklyDigestResizeAcross820)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
