// The Topics page over the topics of a generated library
// (MIRVAK_EXPLORE_MEETINGS meetings, 10,000 unless set; the build keeps at
// most 80 topics) in a 1100 × 800 window: the first paint after the page is
// made (goal: under 100 ms); one search keystroke, the list filled again and
// painted (goal: under 16 ms); and 80 topic rows with their sparklines
// painted at once (goal: under 16 ms).
#include "Mirvak/explore-views/ExploreTopicsView.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/TopicTrends.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"

#include <QCoreApplication>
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

// The topics of the generated library, as the build puts them into a
// snapshot, with the corpus the meeting links look meetings up in.
std::shared_ptr<const ExploreSnapshot> topicsSnapshot() {
    static const std::shared_ptr<const ExploreSnapshot> made = [] {
        const ExploreCorpus& corpus = bench::exploreCorpus();
        const Date now{corpus.meetings().front()->startedAt.secondsSince1970 + 7 * 86'400};
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->corpus = corpus;
        snapshot->topics = TopicTrends::build(corpus, now, bench::exploreCalendar(), 12, 2, 80);
        return snapshot;
    }();
    return made;
}

// A recorder over an empty library, for the page's store.
struct TopicsStore {
    TopicsStore() : folder("explore-topics-bench") {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    }
    bench::ScratchFolder folder;
    std::unique_ptr<RecorderStore> store;
};

std::unique_ptr<ExploreTopicsView> shownPage(RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                                             QSize size) {
    auto view = std::make_unique<ExploreTopicsView>(Theme{}, store, std::move(snapshot));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

void BM_TopicsPageFirstPaint(benchmark::State& state) {
    application();
    const auto snapshot = topicsSnapshot();
    TopicsStore topics;
    for (auto _ : state) {
        auto view = std::make_unique<ExploreTopicsView>(Theme{}, *topics.store, snapshot);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1100, 800);
        view->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["topics"] = static_cast<double>(snapshot->topics.size());
}
BENCHMARK(BM_TopicsPageFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Typing a title's first letters one by one and taking them back: each
// step is one keystroke, the list filled again and its rows painted.
void BM_TopicsSearchKeystroke(benchmark::State& state) {
    application();
    const auto snapshot = topicsSnapshot();
    TopicsStore topics;
    auto view = shownPage(*topics.store, snapshot, QSize(1100, 800));
    const std::string word = snapshot->topics.empty() ? std::string("meeting") : snapshot->topics.back().title;
    std::vector<std::string> steps;
    for (std::size_t length = 1; length <= std::min<std::size_t>(word.size(), 5); ++length) {
        steps.push_back(word.substr(0, length));
    }
    for (std::size_t length = steps.size(); length-- > 0;) {
        steps.push_back(length == 0 ? std::string() : word.substr(0, length));
    }
    std::size_t step = 0;
    for (auto _ : state) {
        view->setSearch(steps[step++ % steps.size()]);
        benchmark::DoNotOptimize(view->list()->viewport()->grab());
    }
    state.counters["topics"] = static_cast<double>(snapshot->topics.size());
}
BENCHMARK(BM_TopicsSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list tall enough for all 80 rows, painted whole: the row delegate
// with its badge, pin and sparkline for every topic.
void BM_Paint80TopicRowsWithSparklines(benchmark::State& state) {
    application();
    auto snapshot = std::make_shared<ExploreSnapshot>(*topicsSnapshot());
    // The build may keep fewer than 80: the rows are repeated up to 80.
    const std::vector<ExploreTopic> found = snapshot->topics;
    for (std::size_t index = 0; !found.empty() && snapshot->topics.size() < 80; ++index) {
        ExploreTopic again = found[index % found.size()];
        again.term += " " + std::to_string(index);
        snapshot->topics.push_back(std::move(again));
    }
    TopicsStore topics;
    auto view = shownPage(*topics.store, snapshot, QSize(1100, 800));
    QListView* list = view->list();
    const int rowHeight = list->sizeHintForRow(0);
    view->resize(1100, rowHeight * 80 + 200);
    QCoreApplication::processEvents();
    const int shownRows = list->viewport()->height() / std::max(1, rowHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(list->viewport()->grab());
    }
    state.counters["rows"] = static_cast<double>(view->rowCount());
    state.counters["shownRows"] = static_cast<double>(shownRows);
}
BENCHMARK(BM_Paint80TopicRowsWithSparklines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
