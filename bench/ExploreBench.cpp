// The Explore model over a generated library of finished meetings
// (MIRVAK_EXPLORE_MEETINGS, 10,000 unless set), listed by a real recorder:
// - LoadOnTheGuiThread: the GUI thread's share of one `load`, handing over
//   the listing and, once the build has landed, taking its snapshot
//   (goal: under 10 ms).
// - Builds: the cold build (reported), a warm build with nothing changed
//   and one after one meeting's transcript changed (goals: under 2 s each),
//   with the process's peak memory as "peakMiB".
// - Reports: keyword reports of 24 trackers over the snapshot (goal: under
//   500 ms).
// - Rhythm: the meeting rhythm of each scope (goal: under 100 ms each).
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ProcessFigures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Clock = std::chrono::steady_clock;

QApplication& application() { return bench::offscreenApplication(); }

// Serves the event loop until `done`, asleep between events.
void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The generated library, listed once by a recorder.
struct ListedLibrary {
    int count = bench::exploreMeetingCount();
    bench::BenchLibrary& library = bench::exploreLibrary(count);
    std::unique_ptr<RecorderStore> store;

    ListedLibrary() {
        application();
        store = std::make_unique<RecorderStore>(Archive(library.root()), library.environment());
        serveUntil([&] {
            return store->archiveLoaded() && store->entries().size() >= static_cast<std::size_t>(count);
        });
    }
};

ListedLibrary& listed() {
    static ListedLibrary shared;
    return shared;
}

// Loads `entries` under a key of its own and serves until the build landed;
// answers the seconds from the call until then.
double loadAndWait(ExploreModel& model, const ExploreService::Listing& entries, const std::string& key) {
    const auto start = Clock::now();
    model.load(entries, key);
    if (model.isLoading()) {
        // An event loop that sleeps until the build lands, so that the GUI
        // thread's processor time is its own work only.
        QEventLoop loop;
        QObject::connect(&model, &ExploreModel::changed, &loop, [&] {
            if (!model.isLoading()) {
                loop.quit();
            }
        });
        loop.exec();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int keys = 0;
std::string nextKey() { return "bench-" + std::to_string(++keys); }

void LoadOnTheGuiThread(benchmark::State& state) {
    ListedLibrary& library = listed();
    ExploreModel model;
    loadAndWait(model, library.store->sharedEntries(), nextKey()); // the cache filled
    for (auto _ : state) {
        // The call that hands the listing over, then the turns until the
        // snapshot is taken: the GUI thread's processor time between them,
        // which leaves out its idle wait for the build.
        const double before = bench::threadCpuSeconds();
        loadAndWait(model, library.store->sharedEntries(), nextKey());
        const double inside = bench::threadCpuSeconds() - before;
        state.SetIterationTime(inside);
        state.counters["guiMs"] = inside * 1e3;
    }
}
// The same processor time over two seconds of an idle event loop with the
// listed recorder alive: what the loads' figure owes to the recorder.
void IdleGuiThreadForTwoSeconds(benchmark::State& state) {
    listed();
    for (auto _ : state) {
        const double before = bench::threadCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        const double inside = bench::threadCpuSeconds() - before;
        state.SetIterationTime(inside);
        state.counters["guiMs"] = inside * 1e3;
    }
}
BENCHMARK(IdleGuiThreadForTwoSeconds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

BENCHMARK(LoadOnTheGuiThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void Builds(benchmark::State& state) {
    ListedLibrary& library = listed();
    for (auto _ : state) {
        const double residentBefore = bench::residentMegabytes();
        ExploreModel model;
        const double cold = loadAndWait(model, library.store->sharedEntries(), nextKey());
        const double warm = loadAndWait(model, library.store->sharedEntries(), nextKey());
        // One meeting's transcript said again with another line, as a
        // revision of its own (a kept library already holds those of
        // earlier runs).
        const ArchiveEntry& changed = library.store->entries().front();
        TranscriptDocument transcript = bench::exploreTranscript(changed.meeting, 1, "microphone", true);
        transcript.id += "-" + std::to_string(Clock::now().time_since_epoch().count());
        TranscriptArtifacts::save(transcript, changed.directory);
        const double afterOne = loadAndWait(model, library.store->sharedEntries(), nextKey());
        state.counters["coldSeconds"] = cold;
        state.counters["warmSeconds"] = warm;
        state.counters["afterOneChangedSeconds"] = afterOne;
        state.counters["peakMiB"] = bench::peakRssMegabytes();
        // What the model holds once built (snapshot and cache), per meeting.
        state.counters["heldKiBPerMeeting"] =
            (bench::residentMegabytes() - residentBefore) * 1024 / static_cast<double>(std::max<std::size_t>(1, library.count));
        state.counters["meetings"] = static_cast<double>(library.count);
        state.counters["load1"] = bench::loadAverage();
    }
}
BENCHMARK(Builds)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

ExploreModel& loadedModel() {
    static ExploreModel* model = [] {
        auto* made = new ExploreModel;
        loadAndWait(*made, listed().store->sharedEntries(), nextKey());
        return made;
    }();
    return *model;
}

void Reports(benchmark::State& state) {
    ExploreModel& model = loadedModel();
    const char* words[] = {"budget", "launch", "hiring", "roadmap", "pricing", "customer", "release", "design"};
    std::vector<ExploreTracker> trackers;
    for (int index = 0; index < 24; ++index) {
        trackers.emplace_back("tracker-" + std::to_string(index), "Tracker " + std::to_string(index),
                              std::vector<std::string>{words[index % 8], words[(index + 3) % 8]}, index % 8, Date::now(),
                              std::nullopt, std::nullopt);
    }
    for (auto _ : state) {
        bool done = false;
        model.reports(trackers, [&](std::vector<ExploreTrackerReport> reports) {
            benchmark::DoNotOptimize(reports.size());
            done = true;
        });
        serveUntil([&] { return done; });
    }
}
BENCHMARK(Reports)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Rhythm(benchmark::State& state) {
    ExploreModel& model = loadedModel();
    const auto scope = static_cast<ExploreRhythm::Scope>(state.range(0));
    for (auto _ : state) {
        bool done = false;
        model.rhythm(scope, [&](std::optional<ExploreRhythm> rhythm) {
            benchmark::DoNotOptimize(rhythm.has_value());
            done = true;
        });
        serveUntil([&] { return done; });
    }
}
BENCHMARK(Rhythm)
    ->Arg(static_cast<int>(ExploreRhythm::Scope::week))
    ->Arg(static_cast<int>(ExploreRhythm::Scope::month))
    ->Arg(static_cast<int>(ExploreRhythm::Scope::year))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
} // namespace mirvak
