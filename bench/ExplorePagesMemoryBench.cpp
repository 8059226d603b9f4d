// What the Explore boards of the Questions and Decisions pages and the
// pages themselves hold over the generated library (MIRVAK_EXPLORE_MEETINGS,
// 10,000 unless set), on top of its corpus: the bytes live from operator
// new (every thread's, counted by this program's own allocator hooks), in
// MiB, after each part is made, with the process's resident set beside
// them. Run alone: one run builds each part once.
// - Boards: the question ledger, its recurring groups, the decision ledger
//   and the entity index.
// - Pages: the Questions and the Decisions page shown, with the items they
//   prepare on their own thread for a search taken over by one keystroke.
#include "Mirvak/explore-views/ExploreDecisionsView.h"
#include "Mirvak/explore-views/ExploreQuestionsView.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/ExploreEntityIndex.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>

namespace {

// Bytes handed out by operator new and not yet given back, as the
// allocator sized them.
std::atomic<std::size_t> liveBytes{0};

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    liveBytes.fetch_add(::malloc_usable_size(block), std::memory_order_relaxed);
    return block;
}

void release(void* block) noexcept {
    if (block != nullptr) {
        liveBytes.fetch_sub(::malloc_usable_size(block), std::memory_order_relaxed);
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace mirvak {
namespace {

namespace fs = std::filesystem;

double liveMegabytes() { return static_cast<double>(liveBytes.load()) / (1024.0 * 1024.0); }

// The live bytes `make` adds, in MiB.
template <class Make>
double added(Make make) {
    ::malloc_trim(0);
    const double before = liveMegabytes();
    make();
    return liveMegabytes() - before;
}

void Boards(benchmark::State& state) {
    const ExploreCorpus& corpus = bench::exploreCorpus();
    for (auto _ : state) {
        ExploreSnapshot snapshot;
        state.counters["questionsMiB"] = added([&] { snapshot.questions = QuestionLedger::build(corpus); });
        state.counters["recurringMiB"] =
            added([&] { snapshot.recurringQuestions = QuestionLedger::recurringPositions(snapshot.questions, 2, 0.6); });
        state.counters["decisionsMiB"] = added([&] { snapshot.decisions = DecisionLedger::build(corpus); });
        state.counters["entitiesMiB"] = added([&] { snapshot.entities = ExploreEntityIndex(corpus); });
        state.counters["questions"] = static_cast<double>(snapshot.questions.size());
        state.counters["decisions"] = static_cast<double>(snapshot.decisions.size());
    }
    state.counters["load1"] = bench::loadAverage();
}
BENCHMARK(Boards)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

template <class Page>
double shownAndSearched(RecorderStore& store, const Theme& theme, std::shared_ptr<const ExploreSnapshot> snapshot,
                        std::unique_ptr<Page>& page) {
    return added([&] {
        page = std::make_unique<Page>(theme, store, std::move(snapshot));
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(1280, 800);
        page->show();
        QCoreApplication::processEvents();
        // A search waits for the items prepared for it.
        page->setSearch("th");
        QCoreApplication::processEvents();
    });
}

void Pages(benchmark::State& state) {
    bench::offscreenApplication(true);
    // The corpus loaded into the snapshot itself, as the Explore service
    // loads it, so that the resident set holds one.
    auto built = std::make_shared<ExploreSnapshot>();
    const int count = bench::exploreMeetingCount();
    ExploreCorpusLoader::Cache cache;
    built->corpus = ExploreCorpusLoader::corpus(bench::exploreSessions(bench::exploreLibrary(count).root(), count),
                                                cache, true, {}, std::max(1u, std::thread::hardware_concurrency()));
    built->questions = QuestionLedger::build(built->corpus);
    built->recurringQuestions = QuestionLedger::recurringPositions(built->questions, 2, 0.6);
    built->decisions = DecisionLedger::build(built->corpus);
    const std::shared_ptr<const ExploreSnapshot> snapshot = std::move(built);

    bench::ScratchFolder folder("explore-pages-memory-bench");
    fs::create_directories(folder.path() / "Library");
    RecorderEnvironment environment = bench::quietEnvironment(folder.path());
    RecorderStore store(Archive(folder.path() / "Library"), environment);
    Theme theme;
    for (auto _ : state) {
        std::unique_ptr<ExploreQuestionsView> questions;
        std::unique_ptr<ExploreDecisionsView> decisions;
        state.counters["questionsPageMiB"] = shownAndSearched(store, theme, snapshot, questions);
        state.counters["decisionsPageMiB"] = shownAndSearched(store, theme, snapshot, decisions);
        ::malloc_trim(0);
        state.counters["residentMiB"] = bench::residentMegabytes();
    }
    state.counters["load1"] = bench::loadAverage();
}
BENCHMARK(Pages)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace mirvak
