// The Rediscover page over the generated library (MIRVAK_EXPLORE_MEETINGS
// meetings, 10,000 unless set) with its questions and decisions as the
// Explore service builds them and a stored review state for every card
// the board may show (up to 20,000), in a 1280 × 900 window offscreen. Goal: the board's build (session limit 30)
// under 30 ms, as it runs on the GUI thread at every answer.
//
// - BM_RediscoverBuildInOneCall: the board straight from the snapshot's
//   corpus, questions and decisions — what a page that builds it whole at
//   every answer would cost the GUI thread;
// - BM_RediscoverInputsOnTheService: what the Explore service works out
//   once per snapshot for the page (off the GUI thread);
// - BM_RediscoverBuildFromInputs: the board from those inputs, the build
//   the page runs on the GUI thread;
// - BM_RediscoverPageRebuild: the page's whole rebuild, the build and the
//   sections laid out and painted;
// - BM_RediscoverPageAnswer: one answer from the key press to the next
//   card painted, with the states saved to the settings file;
// - BM_RediscoverSaveOfTheUserState: that save alone.
// Keep the library between runs with MIRVAK_BENCH_FOLDER.
#include "Mirvak/explore-views/ExploreRediscoverRules.h"
#include "Mirvak/explore-views/ExploreRediscoverView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/MotionPreference.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/explore/Rediscover.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace mirvak;
namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// Three days after the newest meeting.
Date now() { return Date{bench::exploreCorpus().meetings().front()->startedAt.secondsSince1970 + 3 * 86'400}; }

const std::shared_ptr<const ExploreSnapshot>& snapshot() {
    static const std::shared_ptr<const ExploreSnapshot> built = [] {
        auto made = std::make_shared<ExploreSnapshot>();
        made->corpus = bench::exploreCorpus();
        made->questions = QuestionLedger::build(made->corpus);
        made->decisions = DecisionLedger::build(made->corpus);
        made->builtAt = now();
        return std::shared_ptr<const ExploreSnapshot>(std::move(made));
    }();
    return built;
}

// A review state for each card the board may show, up to 20,000: every
// fifth one retired, the others due over the past and the coming 60 days.
const std::map<std::string, ExploreReviewState>& reviewStates() {
    static const std::map<std::string, ExploreReviewState> built = [] {
        const Rediscover::Prepared inputs =
            Rediscover::prepare(snapshot()->corpus, snapshot()->questions, snapshot()->decisions);
        std::map<std::string, ExploreReviewState> states;
        for (std::size_t i = 0; i < inputs.candidates.size() && states.size() < 20'000; ++i) {
            const double days = static_cast<double>(static_cast<int>(i % 120) - 60);
            states[inputs.candidates[i].key] = {7.5, Date{now().secondsSince1970 + days * 86'400}, i % 5 == 0,
                                                static_cast<std::int64_t>(i % 4)};
        }
        return states;
    }();
    return built;
}

const Rediscover::Prepared& inputs() {
    static const Rediscover::Prepared prepared =
        Rediscover::prepare(snapshot()->corpus, snapshot()->questions, snapshot()->decisions);
    return prepared;
}

void counters(benchmark::State& state, const ExploreRediscovery& board) {
    state.counters["meetings"] = static_cast<double>(snapshot()->corpus.meetings().size());
    state.counters["questions"] = static_cast<double>(snapshot()->questions.size());
    state.counters["decisions"] = static_cast<double>(snapshot()->decisions.size());
    state.counters["states"] = static_cast<double>(reviewStates().size());
    state.counters["session"] = static_cast<double>(board.session.size());
    state.counters["upcoming"] = static_cast<double>(board.upcoming.size());
    state.counters["onThisDay"] = static_cast<double>(board.onThisDay.size());
}

void BM_RediscoverBuildInOneCall(benchmark::State& state) {
    reviewStates();
    ExploreRediscovery board;
    for (auto _ : state) {
        board = Rediscover::build(snapshot()->corpus, snapshot()->questions, snapshot()->decisions, reviewStates(),
                                  now(), bench::exploreCalendar(), ExploreRediscoverRules::sessionLimit);
    }
    counters(state, board);
}
BENCHMARK(BM_RediscoverBuildInOneCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RediscoverInputsOnTheService(benchmark::State& state) {
    reviewStates();
    ExploreService service(1);
    std::size_t candidates = 0;
    for (auto _ : state) {
        candidates = service.rediscoverInputs(snapshot()).get()->candidates.size();
    }
    state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_RediscoverInputsOnTheService)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RediscoverBuildFromInputs(benchmark::State& state) {
    reviewStates();
    inputs();
    ExploreRediscovery board;
    for (auto _ : state) {
        board = Rediscover::build(inputs(), reviewStates(), now(), bench::exploreCalendar(),
                                  ExploreRediscoverRules::sessionLimit);
    }
    counters(state, board);
}
BENCHMARK(BM_RediscoverBuildFromInputs)->Unit(benchmark::kMillisecond)->UseRealTime();

// A recorder over an empty library whose Explore clock reads `now()` and
// whose user state holds the review states.
struct PageHost {
    bench::ScratchFolder folder{"explore-rediscover-bench"};
    std::unique_ptr<RecorderStore> store;

    PageHost() {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        environment.makeExplore = [defaults = environment.defaults](const std::filesystem::path&) {
            return std::make_shared<ExploreModel>(defaults, ExploreClipPlayer::Services::standard(), nullptr,
                                                  [] { return now(); });
        };
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
        ExploreUserState state = store->explore().user().state();
        state.reviewState = reviewStates();
        store->explore().user().setState(std::move(state));
    }

    // The page shown with its first board.
    std::unique_ptr<ExploreRediscoverView> page() {
        auto made = std::make_unique<ExploreRediscoverView>(Theme{}, *store, snapshot());
        made->setAttribute(Qt::WA_DontShowOnScreen);
        made->resize(1280, 900);
        made->show();
        while (!made->rediscovery()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
        return made;
    }
};

void BM_RediscoverPageRebuild(benchmark::State& state) {
    application();
    reviewStates();
    PageHost host;
    auto page = host.page();
    for (auto _ : state) {
        page->rebuild();
        benchmark::DoNotOptimize(page->grab());
    }
    counters(state, *page->rediscovery());
}
BENCHMARK(BM_RediscoverPageRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RediscoverPageAnswer(benchmark::State& state) {
    application();
    reviewStates();
    MotionPreference::setReduceMotion(true);
    PageHost host;
    auto page = host.page();
    std::vector<double> times;
    double answering = 0;
    for (auto _ : state) {
        if (!page->currentCard()) {
            state.PauseTiming();
            page = host.page();
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        page->review(*page->currentCard(), Rediscover::Outcome::notNow);
        answering += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(page->grab());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        // The answer itself (save, build, the new card made), before the
        // paint.
        state.counters["answer_ms"] = answering / static_cast<double>(times.size());
    }
    MotionPreference::setReduceMotion(false);
}
BENCHMARK(BM_RediscoverPageAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_RediscoverSaveOfTheUserState(benchmark::State& state) {
    application();
    reviewStates();
    PageHost host;
    for (auto _ : state) {
        host.store->explore().user().save();
    }
    state.counters["states"] = static_cast<double>(reviewStates().size());
}
BENCHMARK(BM_RediscoverSaveOfTheUserState)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
