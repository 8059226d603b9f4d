// The Quotes page over the quote board of a generated library
// (MIRVAK_EXPLORE_MEETINGS meetings, 10,000 unless set; 150 quotes, as the
// Explore build keeps them) in a 1280 × 800 window, offscreen: the board's
// first paint after the page is made (goal: under 150 ms); one search
// keystroke with its relayout (goal: under 16 ms); a star with its relayout
// (goal: under 16 ms, reduced motion on so that the figure is the page's
// work, not the spring's frames); and the share image of one quote rendered
// at scale 2 (goal: under 50 ms).
#include "Mirvak/explore-views/ExploreMasonryLayout.h"
#include "Mirvak/explore-views/ExploreQuotesView.h"
#include "Mirvak/explore-views/QuoteShareCard.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/MotionPreference.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/QuoteBoard.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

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

// The board of the generated library, as the Explore build makes it.
std::shared_ptr<const ExploreSnapshot> quotesSnapshot() {
    static const std::shared_ptr<const ExploreSnapshot> made = [] {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->quotes = QuoteBoard::build(bench::exploreCorpus(), 4, 2, 150);
        return snapshot;
    }();
    return made;
}

// A recorder over an empty library, for the page's store.
struct QuotesStore {
    QuotesStore() : folder("explore-quotes-bench") {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    }
    bench::ScratchFolder folder;
    std::unique_ptr<RecorderStore> store;
};

std::unique_ptr<ExploreQuotesView> shownPage(RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot) {
    auto view = std::make_unique<ExploreQuotesView>(Theme{}, store, std::move(snapshot));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(1280, 800);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

void BM_QuotesBoardFirstPaint(benchmark::State& state) {
    application();
    const auto snapshot = quotesSnapshot();
    QuotesStore quotes;
    double building = 0;
    double painting = 0;
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        auto view = shownPage(*quotes.store, snapshot);
        building += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        benchmark::DoNotOptimize(view->grab());
        painting += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["build_and_layout_ms"] = building / runs;
    state.counters["paint_ms"] = painting / runs;
    state.counters["cards"] = static_cast<double>(snapshot->quotes.size());
}
BENCHMARK(BM_QuotesBoardFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration types one letter more of a common word (or takes the
// search back to blank), and the board is laid out and painted again.
void BM_QuotesSearchKeystroke(benchmark::State& state) {
    application();
    const auto snapshot = quotesSnapshot();
    QuotesStore quotes;
    auto view = shownPage(*quotes.store, snapshot);
    const std::vector<std::string> typed = {"t", "th", "the", "the ", "the c", "th", ""};
    std::size_t step = 0;
    std::size_t shown = 0;
    double filtering = 0;
    double laying = 0;
    double painting = 0;
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        view->setSearch(typed[step++ % typed.size()]);
        filtering += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        view->boardLayout()->activate();
        QCoreApplication::processEvents();
        laying += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        benchmark::DoNotOptimize(view->grab());
        painting += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        shown = view->visibleQuotes().size();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["filter_ms"] = filtering / runs;
    state.counters["layout_ms"] = laying / runs;
    state.counters["paint_ms"] = painting / runs;
    state.counters["cards"] = static_cast<double>(snapshot->quotes.size());
    state.counters["shown_last"] = static_cast<double>(shown);
}
BENCHMARK(BM_QuotesSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stars the last card of the board (it moves to the top), saves the user
// state, and lays the board out again; the next iteration stars the new
// last card.
void BM_QuotesStarWithRelayout(benchmark::State& state) {
    application();
    MotionPreference::setReduceMotion(true);
    const auto snapshot = quotesSnapshot();
    QuotesStore quotes;
    auto view = shownPage(*quotes.store, snapshot);
    double starring = 0;
    double laying = 0;
    for (auto _ : state) {
        const ExploreQuote last = *view->visibleQuotes().back();
        QElapsedTimer phase;
        phase.start();
        view->toggleStar(last);
        starring += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        view->boardLayout()->activate();
        QCoreApplication::processEvents();
        laying += static_cast<double>(phase.nsecsElapsed()) / 1e6;
    }
    const auto runs = static_cast<double>(state.iterations());
    // The star's own step: the state saved to the settings file (written
    // and synced) and the board's order.
    state.counters["star_and_save_ms"] = starring / runs;
    state.counters["layout_ms"] = laying / runs;
    MotionPreference::setReduceMotion(false);
    state.counters["cards"] = static_cast<double>(snapshot->quotes.size());
}
BENCHMARK(BM_QuotesStarWithRelayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

void BM_QuoteShareImage(benchmark::State& state) {
    application();
    const auto snapshot = quotesSnapshot();
    // The longest line of the board: the tallest card.
    const auto longest = std::max_element(
        snapshot->quotes.begin(), snapshot->quotes.end(),
        [](const ExploreQuote& a, const ExploreQuote& b) { return a.moment.text.size() < b.moment.text.size(); });
    if (longest == snapshot->quotes.end()) {
        state.SkipWithError("no quotes");
        return;
    }
    int height = 0;
    for (auto _ : state) {
        const QImage image = QuoteShareCard::image(*longest, Qt::blue);
        height = image.height();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["height_px"] = height;
}
BENCHMARK(BM_QuoteShareImage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
