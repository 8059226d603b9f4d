// The Series page of Explore over the series of a generated library: its
// first paint, one search keystroke, and selecting a series of 200
// meetings with its length chart and meeting links.
// Sizes: MIRVAK_EXPLORE_MEETINGS (default 10,000); keep the library between
// runs with MIRVAK_BENCH_FOLDER.

#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreSeriesView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mirvak;
namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// A week after the newest meeting of the library.
Date benchNow() {
    return Date{bench::exploreCorpus().meetings().front()->startedAt.secondsSince1970 + 7 * 86'400};
}

// The series of the whole library, as the Explore service builds them.
const std::shared_ptr<const ExploreSnapshot>& librarySnapshot() {
    static const std::shared_ptr<const ExploreSnapshot> built = [] {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->corpus = bench::exploreCorpus();
        snapshot->questions = QuestionLedger::build(snapshot->corpus);
        snapshot->series = MeetingSeriesBuilder::build(snapshot->corpus, snapshot->questions, benchNow(),
                                                       bench::exploreCalendar(), 2);
        return std::shared_ptr<const ExploreSnapshot>(std::move(snapshot));
    }();
    return built;
}

// The library's series cut to their 200 newest meetings each.
const std::shared_ptr<const ExploreSnapshot>& twoHundredSnapshot() {
    static const std::shared_ptr<const ExploreSnapshot> built = [] {
        auto snapshot = std::make_shared<ExploreSnapshot>(*librarySnapshot());
        for (ExploreSeries& series : snapshot->series) {
            if (series.occurrences.size() > 200) {
                series.occurrences.erase(series.occurrences.begin(),
                                         series.occurrences.end() - 200);
            }
        }
        return std::shared_ptr<const ExploreSnapshot>(std::move(snapshot));
    }();
    return built;
}

// A recorder over an empty library, for the page's user state.
struct PageHost {
    bench::ScratchFolder folder{"explore-series-bench"};
    std::unique_ptr<RecorderStore> store;
    Theme theme;

    PageHost() {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    }
};

void figures(benchmark::State& state, std::vector<double> times, const ExploreSnapshot& snapshot) {
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters["series"] = static_cast<double>(snapshot.series.size());
    std::size_t largest = 0;
    for (const ExploreSeries& series : snapshot.series) {
        largest = std::max(largest, series.occurrences.size());
    }
    state.counters["largest_series"] = static_cast<double>(largest);
}

std::unique_ptr<ExploreSeriesView> shownPage(PageHost& host, std::shared_ptr<const ExploreSnapshot> snapshot) {
    auto page = std::make_unique<ExploreSeriesView>(host.theme, *host.store, std::move(snapshot));
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(1280, 800);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

void firstPaint(benchmark::State& state, const std::shared_ptr<const ExploreSnapshot>& snapshot) {
    application();
    PageHost host;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto page = shownPage(host, snapshot);
        benchmark::DoNotOptimize(page->grab());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    figures(state, times, *snapshot);
}

// The page as it comes on screen with the first series selected, its chart
// and every meeting link drawn.
void BM_SeriesPageFirstPaint(benchmark::State& state) { firstPaint(state, twoHundredSnapshot()); }
BENCHMARK(BM_SeriesPageFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same with the library's whole series (every meeting of a title).
void BM_SeriesPageFirstPaintWholeSeries(benchmark::State& state) { firstPaint(state, librarySnapshot()); }
BENCHMARK(BM_SeriesPageFirstPaintWholeSeries)->Unit(benchmark::kMillisecond)->Iterations(10);

// A keystroke types the pair's second letter, the next one deletes it, so
// that each step filters the whole list and draws it.
void BM_SeriesSearchKeystroke(benchmark::State& state) {
    application();
    PageHost host;
    auto page = shownPage(host, librarySnapshot());
    std::vector<double> times;
    bool full = false;
    for (auto _ : state) {
        full = !full;
        QElapsedTimer timer;
        timer.start();
        page->setSearch(full ? "re" : "r");
        page->list()->viewport()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    figures(state, times, *librarySnapshot());
}
BENCHMARK(BM_SeriesSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

// Selecting one series of 200 meetings after another: the detail is built
// anew with its chart and links, laid out and drawn.
void BM_SeriesSelect200Occurrences(benchmark::State& state) {
    application();
    PageHost host;
    const auto& snapshot = twoHundredSnapshot();
    auto page = shownPage(host, snapshot);
    std::vector<std::string> keys;
    for (const ExploreSeries& series : snapshot->series) {
        if (series.occurrences.size() == 200) {
            keys.push_back(series.key);
        }
    }
    if (keys.size() < 2) {
        state.SkipWithError("fewer than two series of 200 meetings");
        return;
    }
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page->select(keys[next++ % keys.size()]);
        QCoreApplication::processEvents();
        page->detail()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        // The pane of the series before goes by a deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    figures(state, times, *snapshot);
}
BENCHMARK(BM_SeriesSelect200Occurrences)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
