// The command palette over a large library: turning 10,000 meetings into
// candidates off the GUI thread, one keystroke from the query to the
// sections applied, a keystroke that supersedes a ranking under way, and the
// palette on screen (offscreen platform): opening it and a keystroke to the
// repainted list.
//
//   build/bench/CommandPaletteBench [--benchmark_filter=…]
//
// The generator makes 10,000 finished meetings under MIRVAK_BENCH_FOLDER
// (else the temporary folder; kept there when the folder is named):
// realistic titles, 10 % detected with a provider, starts spread over three
// years, and 20 collections. Figures: prepare time and the longest GUI-thread
// stall meanwhile (targets 150 ms and 5 ms); milliseconds per keystroke
// (target 16 ms); stale rankings dropped; open time (target 100 ms); peak RSS.
#include "bench/OffscreenApplication.h"
#include "bench/support/BenchLibrary.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/search-views/CommandPaletteModel.h"
#include "Mirvak/search-views/CommandPaletteOverlay.h"
#include "Mirvak/search-views/CommandPaletteView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "bench/support/ProcessFigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <array>
#include <random>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;
constexpr int kCollections = 20;

QApplication& application() { return bench::offscreenApplication(); }

// Titles people give meetings: a topic, a kind and sometimes a team.
std::string titleFor(std::mt19937& random) {
    static const std::array<const char*, 16> topics{"Weekly", "Budget", "Roadmap", "Design", "Hiring", "Customer",
                                                    "Quarterly", "Product", "Sales", "Marketing", "Platform",
                                                    "Orçamento", "Planejamento", "Security", "Onboarding", "Release"};
    static const std::array<const char*, 10> kinds{"sync", "review", "standup", "planning", "retro", "1:1",
                                                   "interview", "kickoff", "demo", "reunião"};
    static const std::array<const char*, 6> teams{"", "", " with design", " – mobile", " (EMEA)", " with Ana"};
    return std::string(topics[random() % topics.size()]) + " " + kinds[random() % kinds.size()] +
           teams[random() % teams.size()];
}

// 10,000 finished meetings over three years, every tenth detected with a
// provider, in 20 collections.
void generateLibrary(const std::filesystem::path& root) {
    const Archive archive(root);
    std::mt19937 random(11);
    const double threeYears = 3 * 365 * 86400.0;
    ArchiveCollections collections;
    for (int c = 0; c < kCollections; ++c) {
        collections.collections.push_back({"C" + std::to_string(c), "Collection " + std::to_string(c), {}});
    }
    for (int m = 0; m < kMeetings; ++m) {
        Meeting meeting(titleFor(random), 100, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{Date::now().secondsSince1970 - std::uniform_real_distribution<>(0, threeYears)(random)};
        meeting.state = SessionState::finalized;
        if (m % 10 == 0) {
            MeetingEvidence evidence;
            evidence.provider = static_cast<MeetingProvider>(m / 10 % 3);
            meeting.detection = DetectionMetadata("occurrence-" + std::to_string(m), evidence, "automatic");
        }
        archive.create(meeting);
        collections.collections[static_cast<std::size_t>(m % kCollections)].meetingIDs.insert(meeting.id());
    }
    collections.save(root);
}

// The store over the generated library, its listing and collections loaded.
RecorderStore& store() {
    static bench::BenchLibrary library(
        {.keptName = "command-palette-bench", .temporaryPrefix = "mirvak-palette-bench"}, generateLibrary);
    static RecorderStore* shared = [] {
        application();
        auto* store = new RecorderStore(Archive(library.root()), library.environment());
        store->loadOrganization();
        while (!store->archiveLoaded() || store->entries().size() < kMeetings) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return store;
    }();
    return *shared;
}

// Serves the event loop until `done`; answers the longest single turn in
// milliseconds (the GUI thread's longest block meanwhile).
double serveUntil(const std::function<bool()>& done) {
    double longest = 0;
    while (!done()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
    }
    return longest;
}

std::unique_ptr<CommandPaletteModel> makeModel() {
    return std::make_unique<CommandPaletteModel>(
        store(), PaletteReviewContext{}, PaletteQueryInterpreter::make(ZonedCalendar::current(), "en_US", true),
        [](const PaletteAction&) {}, [] {});
}

void BM_Prepare(benchmark::State& state) {
    double stall = 0;
    for (auto _ : state) {
        auto model = makeModel();
        QElapsedTimer timer;
        timer.start();
        model->prepare();
        stall = std::max(stall, serveUntil([&] { return !model->isPreparing(); }));
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        serveUntil([&] { return !model->isRanking(); });
    }
    state.counters["longestStallMs"] = stall;
    state.counters["peakRssMB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_Prepare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const std::array<const char*, 3> queries{"weekly sync", "standup yesterday", "12 de março de 2024 orçamento"};

// Every prefix of the query typed in turn; each waits for its sections.
void BM_Keystroke(benchmark::State& state) {
    const std::string query = queries[static_cast<std::size_t>(state.range(0))];
    auto model = makeModel();
    model->prepare();
    serveUntil([&] { return !model->isPreparing() && !model->isRanking(); });
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        for (std::size_t length = 1; length <= query.size(); ++length) {
            QElapsedTimer one;
            one.start();
            model->setQuery(query.substr(0, length));
            serveUntil([&] { return !model->isRanking(); });
            longest = std::max(longest, static_cast<double>(one.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(static_cast<double>(total.nsecsElapsed()) / 1e9 / static_cast<double>(query.size()));
        model->setQuery("");
        serveUntil([&] { return !model->isRanking(); });
    }
    state.SetLabel(query);
    state.counters["longestKeystrokeMs"] = longest;
}
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Keystrokes 5 ms apart: a ranking still under way when the next key comes
// is cancelled and never applied.
void BM_SupersededKeystrokes(benchmark::State& state) {
    const std::string query = "quarterly budget review";
    auto model = makeModel();
    model->prepare();
    serveUntil([&] { return !model->isPreparing() && !model->isRanking(); });
    for (auto _ : state) {
        const std::int64_t before = model->droppedRankings();
        for (std::size_t length = 1; length <= query.size(); ++length) {
            model->setQuery(query.substr(0, length));
            QElapsedTimer gap;
            gap.start();
            serveUntil([&] { return gap.elapsed() >= 5; });
        }
        serveUntil([&] { return !model->isRanking(); });
        state.counters["dropped"] = static_cast<double>(model->droppedRankings() - before);
        model->setQuery("");
        serveUntil([&] { return !model->isRanking(); });
    }
}
BENCHMARK(BM_SupersededKeystrokes)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the request to the first painted panel with its commands, and on to
// the panel with "Recent meetings".
void BM_OpenPalette(benchmark::State& state) {
    store();
    QWidget content;
    content.resize(1180, 720);
    content.show();
    double prepared = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CommandPalettePresenter::Request request;
        auto* overlay = new CommandPaletteOverlay(
            store(), request, [] {}, {}, &content);
        overlay->show();
        QPixmap first = overlay->grab();
        benchmark::DoNotOptimize(first);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        serveUntil([&] {
            return !overlay->model().sections().empty() &&
                   overlay->model().sections().front().kind == PaletteSection::Kind::meetings;
        });
        QPixmap ready = overlay->grab();
        benchmark::DoNotOptimize(ready);
        prepared = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        delete overlay;
    }
    state.counters["withMeetingsMs"] = prepared;
    state.counters["peakRssMB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_OpenPalette)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke to the repainted list (50 rows, only those in view drawn).
void BM_KeystrokeRepaint(benchmark::State& state) {
    store();
    QWidget content;
    content.resize(1180, 720);
    content.show();
    CommandPalettePresenter::Request request;
    auto* overlay = new CommandPaletteOverlay(
        store(), request, [] {}, {}, &content);
    overlay->show();
    serveUntil([&] {
        return !overlay->model().sections().empty() &&
               overlay->model().sections().front().kind == PaletteSection::Kind::meetings;
    });
    const std::array<const char*, 2> texts{"review", "revie"};
    std::size_t turn = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        overlay->model().setQuery(texts[turn++ % texts.size()]);
        serveUntil([&] { return !overlay->model().isRanking(); });
        overlay->panel()->list()->viewport()->repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = static_cast<double>(overlay->model().rows().size());
    state.counters["peakRssMB"] = bench::peakRssMegabytes();
    delete overlay;
}
BENCHMARK(BM_KeystrokeRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace mirvak
