// The Rhythm page over a generated library (MIRVAK_EXPLORE_MEETINGS
// meetings, 10,000 unless set), listed by a real recorder whose Explore
// model has loaded it, offscreen in a 1100 × 900 window:
// - RhythmRebuildRoundOnTheGuiThread: the GUI thread's processor time of
//   one rebuild round, the request and applying the report, with the build
//   itself in the Explore service (goal: under 5 ms); a scope switch
//   between week and month asks each round. The layout and paint of the
//   new report that follow, on the same thread, are the counter "paintMs".
// - RhythmFirstPaint/month and /year: from making the page in that scope
//   to its first picture with the report on show, the service's build
//   included (goal: under 100 ms each; the year with its 366-cell grid).
// - RhythmStepperClickToFigures: one step of the End stepper until the new
//   figures are painted, the service included (goal: under 150 ms).
// The build alone is ExploreBench's Rhythm case.
#include "Mirvak/explore-views/ExploreRhythmRules.h"
#include "Mirvak/explore-views/ExploreRhythmView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/ExploreLibrary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>

namespace mirvak {
namespace {

using Scope = ExploreRhythm::Scope;

QApplication& application() { return bench::offscreenApplication(true); }

// Serves the event loop until `done`, asleep between events, so that the
// GUI thread's processor time is its own work only.
void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The generated library, listed once by a recorder whose Explore model has
// built its snapshot.
struct LoadedLibrary {
    int count = bench::exploreMeetingCount();
    bench::BenchLibrary& library = bench::exploreLibrary(count);
    std::unique_ptr<RecorderStore> store;

    LoadedLibrary() {
        application();
        store = std::make_unique<RecorderStore>(Archive(library.root()), library.environment());
        serveUntil([&] {
            return store->archiveLoaded() && store->entries().size() >= static_cast<std::size_t>(count);
        });
        store->explore().load(store->sharedEntries(), "rhythm-bench");
        serveUntil([&] { return !store->explore().isLoading() && store->explore().snapshot(); });
    }
};

LoadedLibrary& loaded() {
    static LoadedLibrary shared;
    return shared;
}

std::unique_ptr<ExploreRhythmView> page(RecorderStore& store) {
    auto view = std::make_unique<ExploreRhythmView>(Theme{}, store, store.explore().snapshot());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(1100, 900);
    view->show();
    return view;
}

void BM_RhythmRebuildRoundOnTheGuiThread(benchmark::State& state) {
    RecorderStore& store = *loaded().store;
    auto view = page(store);
    serveUntil([&] { return !view->isBuilding(); });
    const Scope scopes[] = {Scope::month, Scope::week};
    std::size_t next = 0;
    double painting = 0;
    // Lays out and paints what is pending; answers the processor seconds.
    // A chart's scene asks for its repaint through a queued call of its
    // own, so a few rounds of events pass before the report's paint is
    // all done (and none of it is left to the next round).
    const auto settle = [&] {
        const double start = threadSeconds();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        benchmark::DoNotOptimize(view->grab());
        return threadSeconds() - start;
    };
    settle();
    for (auto _ : state) {
        const double start = threadSeconds();
        view->setScope(scopes[next++ % 2]);
        serveUntil([&] { return !view->isBuilding(); });
        state.SetIterationTime(threadSeconds() - start);
        painting += settle();
    }
    state.counters["paintMs"] = 1000 * painting / static_cast<double>(state.iterations());
    state.counters["days"] = static_cast<double>(view->rhythm() ? view->rhythm()->days.size() : 0);
}
BENCHMARK(BM_RhythmRebuildRoundOnTheGuiThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

void BM_RhythmFirstPaint(benchmark::State& state) {
    RecorderStore& store = *loaded().store;
    const auto scope = static_cast<Scope>(state.range(0));
    store.defaults().setString(ExploreRhythmRules::scopeKey, std::string(toString(scope)));
    for (auto _ : state) {
        auto view = page(store);
        serveUntil([&] { return !view->isBuilding(); });
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    store.defaults().setString(ExploreRhythmRules::scopeKey, "week");
}
BENCHMARK(BM_RhythmFirstPaint)
    ->Arg(static_cast<int>(Scope::month))
    ->Arg(static_cast<int>(Scope::year))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

void BM_RhythmStepperClickToFigures(benchmark::State& state) {
    RecorderStore& store = *loaded().store;
    auto view = page(store);
    serveUntil([&] { return !view->isBuilding(); });
    view->showHours();
    QCoreApplication::processEvents();
    QSpinBox* end = view->endStepper();
    std::size_t next = 0;
    for (auto _ : state) {
        // Up, then down again: each step is a click on the stepper.
        if (next++ % 2 == 0) {
            end->stepUp();
        } else {
            end->stepDown();
        }
        serveUntil([&] { return !view->isBuilding(); });
        benchmark::DoNotOptimize(view->grab());
    }
}
BENCHMARK(BM_RhythmStepperClickToFigures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
} // namespace mirvak
