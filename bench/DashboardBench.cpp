// The recording dashboard over a large library: the figures of one drawing
// (statistics, the recent list and the chart's model), building the page
// from nothing, a recorder change that leaves the page's key alone (what a
// search keystroke costs it), a resize across 820 px, and a build for a new
// theme, which hands the page's one speaking-habits summary over to the new
// page (with its figures shown) instead of making another.
//
// The generator makes 10,000 finished meetings of 5 segments each over the
// last 60 days, and 1,000 more in the Trash, under MIRVAK_BENCH_FOLDER
// (else the temporary folder; kept there when the folder is named, so that
// later runs reuse it).
#include "bench/OffscreenApplication.h"
#include "bench/support/BenchLibrary.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/recording/dashboard/RecordingDashboardView.h"
#include "Mirvak/insights/SpeakingHabitsSummary.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;
constexpr int kSegments = 5;
constexpr int kTrashed = 1'000;

// 10,000 finished meetings over the last 60 days, and 1,000 more in the
// Trash.
void generateLibrary(const std::filesystem::path& root) {
    const Archive archive(root);
    const double now = Date::now().secondsSince1970;
    for (int m = 0; m < kMeetings + kTrashed; ++m) {
        const Meeting meeting = bench::finishedThreeSourceMeeting("Meeting " + std::to_string(m),
                                                                  Date{now - (m % 60) * 86'400.0 - m * 7.0}, kSegments);
        const std::filesystem::path folder = archive.create(meeting);
        if (m >= kMeetings) {
            archive.moveToTrash(folder, meeting.id());
        }
    }
}

// One recorder over the shared library, listed and with its Trash read.
RecorderStore& store() {
    bench::offscreenApplication();
    static bench::BenchLibrary library({.keptName = "dashboard-bench", .temporaryPrefix = "mirvak-dashboard-bench"},
                                       generateLibrary);
    static RecorderStore shared(Archive(library.root()), library.environment());
    bench::serveUntil([] { return shared.archiveLoaded() && shared.organizationLoaded() && !shared.organizationLoading(); });
    return shared;
}

Theme lightTheme() { return Theme{}; }

// The application's one service, whose cache every page shares.
std::shared_ptr<MeetingInsightsService> insights() {
    static const auto service = std::make_shared<MeetingInsightsService>();
    return service;
}

void BM_FiguresOfOneDrawing(benchmark::State& state) {
    RecorderStore& recorder = store();
    for (auto _ : state) {
        const RecordingDashboardStatistics stats = RecordingDashboardView::statistics(recorder, Date::now());
        const auto recent = DashboardRules::recentEntries(recorder.entries());
        const bool hours = DashboardRules::usesHours(stats.activity);
        double sum = 0;
        for (const auto& day : stats.activity) {
            sum += DashboardRules::chartValue(day, DashboardRules::Metric::time, hours);
        }
        const auto marks = DashboardRules::yAxisMarks(DashboardRules::scaleTop(stats.activity, DashboardRules::Metric::time));
        benchmark::DoNotOptimize(sum + DashboardRules::dailyAverage(stats.activity, DashboardRules::Metric::time));
        benchmark::DoNotOptimize(recent.size() + marks.size());
    }
    state.counters["meetings"] = static_cast<double>(recorder.entries().size());
    state.counters["trashed"] = static_cast<double>(recorder.organization().trash.size());
}
BENCHMARK(BM_FiguresOfOneDrawing)->Unit(benchmark::kMillisecond);

void BM_BuildFromNothing(benchmark::State& state) {
    RecorderStore& recorder = store();
    for (auto _ : state) {
        auto* view = new RecordingDashboardView(recorder, lightTheme, insights(), &bench::hostWindow());
        view->resize(1200, 900);
        view->show();
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(view->builds());
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFromNothing)->Unit(benchmark::kMillisecond);

// What the page does on each of the recorder's changes that it does not
// show: compare its key and stop.
void BM_ChangeThatLeavesTheKey(benchmark::State& state) {
    RecorderStore& recorder = store();
    RecordingDashboardView view(recorder, lightTheme, insights(), &bench::hostWindow());
    view.resize(1200, 900);
    view.show();
    QCoreApplication::sendPostedEvents();
    const int builds = view.builds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.refresh());
    }
    if (view.builds() != builds) {
        state.SkipWithError("the page was built again");
    }
}
BENCHMARK(BM_ChangeThatLeavesTheKey)->Unit(benchmark::kMicrosecond);

void BM_ResizeAcross820(benchmark::State& state) {
    RecorderStore& recorder = store();
    RecordingDashboardView view(recorder, lightTheme, insights(), &bench::hostWindow());
    view.resize(1200, 900);
    view.show();
    QCoreApplication::sendPostedEvents();
    bool wide = true;
    for (auto _ : state) {
        wide = !wide;
        view.resize(wide ? 820 : 819, 900);
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(view.isWide());
    }
}
BENCHMARK(BM_ResizeAcross820)->Unit(benchmark::kMillisecond);

void BM_RebuildHandingOverTheSpeakingHabits(benchmark::State& state) {
    RecorderStore& recorder = store();
    Theme theme;
    RecordingDashboardView view(
        recorder, [&theme] { return theme; }, insights(), &bench::hostWindow());
    view.resize(1200, 900);
    view.show();
    QCoreApplication::sendPostedEvents();
    // The first load's result, so that the summary shows figures (or the
    // invitation: the bench library has no transcripts) when handed over.
    bench::serveUntil([&] { return !view.speakingHabits()->loading(); });
    SpeakingHabitsSummary* summary = view.speakingHabits();
    for (auto _ : state) {
        theme.scheme = theme.scheme == Theme::Scheme::light ? Theme::Scheme::dark : Theme::Scheme::light;
        view.refresh();
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(view.builds());
    }
    if (view.speakingHabits() != summary) {
        state.SkipWithError("the page made another summary");
    }
}
BENCHMARK(BM_RebuildHandingOverTheSpeakingHabits)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
