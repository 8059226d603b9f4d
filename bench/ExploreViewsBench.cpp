// Cost of the shared Explore views, offscreen: a masonry pass over 1,000
// cards and a flow pass over 1,000 chips (goal: under 5 ms each); a list of
// 500 moment rows laid out and painted for the first time (goal: under
// 100 ms); the search predicate over 300 rows of three fields, as one
// keystroke filters a page (goal: under 1 ms); and the clip player on a
// generated 2-hour meeting of 240 segments per source: its item through
// the player item assembly (goal: under 300 ms, compare ReviewPlayerBench)
// and a second clip of the same meeting from the press to playing, a seek
// only (goal: under 200 ms). The Explore screen: a switch between two
// loaded pages, one screen and no rebuild (goal: under 50 ms); the
// glossary's visible terms and sections for 300 terms per keystroke (goal:
// under 5 ms); and the glossary's detail of a term with five years of
// mentions with its month buckets (goal: under 30 ms).
// The People page over the people of a generated library
// (MIRVAK_EXPLORE_MEETINGS meetings, 10,000 unless set): its first paint
// (goal: under 100 ms), one search keystroke (goals: median under 8 ms,
// p99 under 16 ms), a sort switch (goal: under 16 ms), opening a detail of
// 45 appearances with its chart (goal: under 50 ms), and 1,000 avatars
// painted (goal: under 20 ms).
// The Questions and Decisions pages over the questions and decisions of the
// generated library (MIRVAK_EXPLORE_MEETINGS meetings, 10,000 unless set)
// in a 1280 × 800 window: the first paint after the page is made (goal:
// under 100 ms); one search keystroke with a common and a rare letter pair
// (goal: median under 8 ms, p99 under 16 ms); a filter or source switch
// (goal: under 16 ms); painting the list scrolled by one page (goal: under
// 8 ms); Copy List and Export (goal: under 50 ms).
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/PlaybackFillers.h"
#include "Mirvak/catalog/PlayerItemAssembly.h"
#include "Mirvak/explore-views/ExploreDecisionsView.h"
#include "Mirvak/explore-views/ExploreGlossaryRules.h"
#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMasonryLayout.h"
#include "Mirvak/explore-views/ExploreMatches.h"
#include "Mirvak/explore-views/ExploreAvatar.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExplorePeopleRules.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreQuestionsView.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreClipPlayer.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/FlowLayout.h"
#include "Mirvak/ui/ScrollPane.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/ExploreEntityIndex.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"
#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/QuestionLedger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace mirvak;
namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// A widget of a fixed ideal size, as a card or chip whose content is laid.
class Block : public QWidget {
public:
    explicit Block(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

void BM_MasonryPass1000Cards(benchmark::State& state) {
    application();
    QWidget container;
    auto* layout = new ExploreMasonryLayout(280, 12, &container);
    for (int i = 0; i < 1000; ++i) {
        layout->addWidget(new Block(QSize(280, 60 + (i * 37) % 140)));
    }
    int width = 900;
    for (auto _ : state) {
        // A new width each pass, as a window being resized asks.
        width = width == 900 ? 901 : 900;
        layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
    }
}
BENCHMARK(BM_MasonryPass1000Cards)->Unit(benchmark::kMillisecond);

void BM_FlowPass1000Chips(benchmark::State& state) {
    application();
    QWidget container;
    auto* layout = new FlowLayout(6, &container);
    for (int i = 0; i < 1000; ++i) {
        layout->addWidget(new Block(QSize(40 + (i * 13) % 80, 20)));
    }
    int width = 700;
    for (auto _ : state) {
        width = width == 700 ? 701 : 700;
        layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
    }
}
BENCHMARK(BM_FlowPass1000Chips)->Unit(benchmark::kMillisecond);

ExploreMoment momentOf(const std::string& meetingID, double offset, double end, int index) {
    ExploreMoment moment;
    moment.meetingID = meetingID;
    moment.meetingTitle = fmt::format("Weekly sync {}", index % 17);
    moment.meetingStartedAt = Date{1741080600.0 - index * 86400.0};
    moment.sourceID = "mic";
    moment.offset = offset;
    moment.end = end;
    moment.text = fmt::format("Line {} of the list: we ship the new onboarding on Friday, after the review with design "
                              "and a last look at the numbers.",
                              index);
    moment.speaker = index % 3 == 0 ? std::optional<std::string>("Ana") : std::nullopt;
    return moment;
}

void BM_FiveHundredMomentRowsFirstLayoutAndPaint(benchmark::State& state) {
    application();
    bench::ScratchFolder folder("explore-rows-bench");
    fs::create_directories(folder.path() / "Library");
    RecorderEnvironment environment = bench::quietEnvironment(folder.path());
    RecorderStore store(Archive(folder.path() / "Library"), environment);
    const Theme theme;
    double building = 0;
    double laying = 0;
    double painting = 0;
    for (auto _ : state) {
        // A page's list: the rows in a column that scrolls in a window.
        auto window = std::make_unique<QScrollArea>();
        ScrollPane().setUp(window.get());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        QElapsedTimer phase;
        phase.start();
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        for (int i = 0; i < 500; ++i) {
            ExploreMomentRow::Options options;
            options.showsMeeting = true;
            options.badge = i % 4 == 0 ? std::optional<std::string>("Decision") : std::nullopt;
            options.lineLimit = i % 2 == 0 ? std::optional<int>(2) : std::nullopt;
            column->addWidget(new ExploreMomentRow(theme, store, momentOf("M", 10.0 * i + 1, 10.0 * i + 6, i), options));
        }
        window->setWidget(list);
        building += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        window->resize(520, 800);
        window->show();
        QCoreApplication::processEvents();
        laying += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        benchmark::DoNotOptimize(window->grab());
        painting += static_cast<double>(phase.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["build_ms"] = building / runs;
    state.counters["layout_ms"] = laying / runs;
    state.counters["paint_ms"] = painting / runs;
}
BENCHMARK(BM_FiveHundredMomentRowsFirstLayoutAndPaint)->Unit(benchmark::kMillisecond);

void BM_ExploreMatches300RowsPerKeystroke(benchmark::State& state) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back({fmt::format("Term {} of the glossary", i), fmt::format("Définition numéro {} de l'équipe", i),
                        i % 3 == 0 ? std::nullopt : std::optional<std::string>(fmt::format("Weekly sync {}", i % 17))});
    }
    const std::string queries[] = {"a", "ac", "acm", "acme"};
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& query = queries[next++ % std::size(queries)];
        int kept = 0;
        for (const auto& fields : rows) {
            kept += exploreMatches(query, fields) ? 1 : 0;
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_ExploreMatches300RowsPerKeystroke)->Unit(benchmark::kMicrosecond);

// --- The People page -----------------------------------------------------------

// The people of the generated library, as the build puts them into a
// snapshot.
std::shared_ptr<const ExploreSnapshot> peopleSnapshot() {
    static const std::shared_ptr<const ExploreSnapshot> made = [] {
        const ExploreCorpus& corpus = bench::exploreCorpus();
        const ExploreEntityIndex entities(corpus);
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->people = PeopleDirectory::build(corpus, &entities, {"me"}, 8);
        return snapshot;
    }();
    return made;
}

// A recorder over an empty library, for the page's store.
struct PeopleStore {
    PeopleStore() : folder("explore-people-bench") {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    }
    bench::ScratchFolder folder;
    std::unique_ptr<RecorderStore> store;
};

void BM_PeoplePageFirstPaint(benchmark::State& state) {
    application();
    const auto snapshot = peopleSnapshot();
    PeopleStore people;
    const Theme theme;
    for (auto _ : state) {
        auto view = std::make_unique<ExplorePeopleView>(theme, *people.store, snapshot);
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
    state.counters["people"] = static_cast<double>(snapshot->people.size());
}
BENCHMARK(BM_PeoplePageFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The generated library names few people; a directory of 5,000 made-up
// people, each with an e-mail address and eight words, shows the list at
// the size of a large organisation.
std::shared_ptr<const ExploreSnapshot> manyPeople() {
    static const std::shared_ptr<const ExploreSnapshot> made = [] {
        const char* first[] = {"Ana", "Bruno", "Carla", "Diego", "Eva", "Fábio", "Gil", "Helena", "Íris", "João"};
        const char* words[] = {"roadmap", "pricing", "onboarding", "budget", "hiring", "design", "launch", "metrics",
                               "support", "contract", "review", "migration", "security", "release", "training"};
        auto snapshot = std::make_shared<ExploreSnapshot>();
        for (int i = 0; i < 5000; ++i) {
            ExplorePerson person;
            person.name = fmt::format("{} Person{}", first[i % 10], i);
            person.key = fmt::format("{} person{}", first[i % 10], i);
            person.email = fmt::format("person{}@example.com", i);
            person.roles = ExplorePerson::Role{1 + i % 7};
            for (int w = 0; w < 8; ++w) {
                person.topTerms.push_back(words[(i + w * 3) % 15]);
            }
            ExplorePerson::Appearance appearance;
            appearance.meetingID = fmt::format("M{}", i);
            appearance.startedAt = Date{1741080600.0 - (i % 400) * 86400.0};
            person.appearances.push_back(appearance);
            snapshot->people.push_back(std::move(person));
        }
        return snapshot;
    }();
    return made;
}

// One keystroke: the list worked out again for the longer query.
void searchKeystrokes(benchmark::State& state, const ExploreSnapshot& snapshot) {
    const auto fields = ExplorePeopleRules::searchFields(snapshot.people);
    const std::set<std::string> hidden;
    const std::string queries[] = {"a", "an", "ana", "ana ", "m", "ma", "mar", "marc", "p", "pr", "pri", "pric"};
    std::vector<double> samples;
    std::size_t next = 0;
    const Date now = Date::now();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto shown = ExplorePeopleRules::visiblePeople(snapshot.people, fields, hidden,
                                                             ExplorePeopleRules::Filter::all,
                                                             ExplorePeopleRules::Sort::meetings,
                                                             queries[next++ % std::size(queries)], false, now);
        benchmark::DoNotOptimize(shown.data());
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters["people"] = static_cast<double>(snapshot.people.size());
}

void BM_PeopleSearchKeystroke(benchmark::State& state) { searchKeystrokes(state, *peopleSnapshot()); }
BENCHMARK(BM_PeopleSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(240);

void BM_PeopleSearchKeystroke5000People(benchmark::State& state) { searchKeystrokes(state, *manyPeople()); }
BENCHMARK(BM_PeopleSearchKeystroke5000People)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(240);

// A sort switch on the page on screen, the list filled again.
void sortSwitches(benchmark::State& state, std::shared_ptr<const ExploreSnapshot> snapshot) {
    application();
    PeopleStore people;
    ExplorePeopleView view(Theme{}, *people.store, snapshot);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1100, 800);
    view.show();
    QCoreApplication::processEvents();
    const ExplorePeopleRules::Sort sorts[] = {ExplorePeopleRules::Sort::name, ExplorePeopleRules::Sort::recent,
                                              ExplorePeopleRules::Sort::meetings};
    std::size_t next = 0;
    for (auto _ : state) {
        view.setSort(sorts[next++ % std::size(sorts)]);
        QCoreApplication::processEvents();
    }
    state.counters["people"] = static_cast<double>(snapshot->people.size());
}

void BM_PeopleSortSwitch(benchmark::State& state) { sortSwitches(state, peopleSnapshot()); }
BENCHMARK(BM_PeopleSortSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeopleSortSwitch5000People(benchmark::State& state) { sortSwitches(state, manyPeople()); }
BENCHMARK(BM_PeopleSortSwitch5000People)->Unit(benchmark::kMillisecond)->UseRealTime();

// Selecting a person of 45 appearances: the detail with its chart, shown.
void BM_PeopleDetailOf45Appearances(benchmark::State& state) {
    application();
    auto snapshot = std::make_shared<ExploreSnapshot>(*peopleSnapshot());
    // The first person with at least 45 meetings, cut to exactly 45.
    auto found = std::find_if(snapshot->people.begin(), snapshot->people.end(),
                              [](const ExplorePerson& person) { return person.appearances.size() >= 45; });
    if (found == snapshot->people.end()) {
        state.SkipWithError("no person with 45 meetings");
        return;
    }
    found->appearances.resize(45);
    const std::string key = found->key;
    const std::string other = snapshot->people.front().key == key ? snapshot->people.back().key
                                                                  : snapshot->people.front().key;
    PeopleStore people;
    ExplorePeopleView view(Theme{}, *people.store, snapshot);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1100, 800);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        // The replaced details go as the application's event loop deletes
        // them; without one they would pile up under the page and every
        // later reparenting and grab would walk them all.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.setSelection(other);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        view.setSelection(key);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_PeopleDetailOf45Appearances)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Paint1000Avatars(benchmark::State& state) {
    application();
    const Theme theme;
    std::vector<std::pair<QString, QColor>> avatars;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = fmt::format("Person {} Surname{}", i, i % 37);
        avatars.emplace_back(QString::fromStdString(ExploreAvatar::initialsOf(name)),
                             Theme::toQColor(ExploreAvatar::color(theme, name)));
    }
    QImage canvas(30 * 40, 30 * 25, QImage::Format_ARGB32_Premultiplied);
    const QFont font = QApplication::font();
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        for (int i = 0; i < 1000; ++i) {
            ExploreAvatar::paint(painter, QRectF((i % 40) * 30, (i / 40) * 30, 30, 30), theme, avatars[i].first,
                                 avatars[i].second, font);
        }
    }
}
BENCHMARK(BM_Paint1000Avatars)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int segmentSeconds = 30;
constexpr int segmentCount = 240;

// 300 glossary terms of every kind, a third with a heard definition.
std::vector<ExploreGlossaryTerm> glossaryOf300() {
    const ExploreEntityKind kinds[] = {ExploreEntityKind::organization, ExploreEntityKind::place,
                                       ExploreEntityKind::acronym, ExploreEntityKind::term};
    std::vector<ExploreGlossaryTerm> glossary;
    for (int i = 0; i < 300; ++i) {
        ExploreGlossaryTerm term;
        term.key = fmt::format("term-{}", i);
        term.term = fmt::format("{}cme term {}", i % 2 == 0 ? "A" : "é", i);
        term.kind = kinds[i % 4];
        term.mentions = 3 + i;
        term.meetingIDs = {"A", "B"};
        if (i % 3 == 0) {
            term.definition = momentOf("A", 12, 15, i);
        }
        glossary.push_back(std::move(term));
    }
    return glossary;
}

void BM_GlossaryVisibleTermsAndSections300PerKeystroke(benchmark::State& state) {
    const std::vector<ExploreGlossaryTerm> glossary = glossaryOf300();
    ExploreUserState user;
    for (int i = 0; i < 300; i += 7) {
        user.glossaryDefinitions[fmt::format("term-{}", i)] = fmt::format("Définition numéro {}", i);
        user.hiddenTerms.insert(fmt::format("term-{}", i + 1));
    }
    const std::string queries[] = {"", "a", "ac", "acm", "acme"};
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& query = queries[next++ % std::size(queries)];
        const auto visible = ExploreGlossaryRules::visibleTerms(glossary, user, ExploreGlossaryFilter::all, query, false);
        benchmark::DoNotOptimize(ExploreGlossaryRules::sections(visible));
    }
}
BENCHMARK(BM_GlossaryVisibleTermsAndSections300PerKeystroke)->Unit(benchmark::kMillisecond);

// A build service whose every build is already done.
class ReadyExploreService : public ExploreService {
public:
    explicit ReadyExploreService(std::shared_ptr<const ExploreSnapshot> snapshot)
        : ExploreService(1), snapshot_(std::move(snapshot)) {}

    std::future<std::shared_ptr<const ExploreSnapshot>> build(Listing, Names, Date, ZonedCalendar,
                                                              std::stop_token) override {
        std::promise<std::shared_ptr<const ExploreSnapshot>> promise;
        promise.set_value(snapshot_);
        return promise.get_future();
    }

private:
    std::shared_ptr<const ExploreSnapshot> snapshot_;
};

// A term said every four days for five years, with 40 occurrences.
std::shared_ptr<const ExploreSnapshot> snapshotWithFiveYearsOfMentions() {
    auto snapshot = std::make_shared<ExploreSnapshot>();
    snapshot->glossary = glossaryOf300();
    ExploreGlossaryTerm& term = snapshot->glossary.front();
    const double now = 1741080600;
    for (double at = now - 5 * 365 * 86400.0; at < now; at += 4 * 86400.0) {
        term.dates.push_back(Date{at});
    }
    term.mentions = static_cast<std::int64_t>(term.dates.size());
    for (int i = 0; i < 40; ++i) {
        term.occurrences.push_back(momentOf("A", 10.0 * i + 1, 10.0 * i + 6, i));
    }
    return snapshot;
}

// A store over an empty library whose Explore builds are ready at once.
struct ExploreBenchStore {
    explicit ExploreBenchStore(std::shared_ptr<const ExploreSnapshot> snapshot) : folder("explore-screen-bench") {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        auto service = std::make_shared<ReadyExploreService>(std::move(snapshot));
        environment.makeExplore = [defaults = environment.defaults, service](const std::filesystem::path&) {
            return std::make_shared<ExploreModel>(defaults, ExploreClipPlayer::Services::standard(), service);
        };
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    }

    bench::ScratchFolder folder;
    std::unique_ptr<RecorderStore> store;
};

void serveUntilDone(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

void BM_GlossaryDetailOfFiveYearsOfMentions(benchmark::State& state) {
    application();
    const auto snapshot = snapshotWithFiveYearsOfMentions();
    ExploreBenchStore bench(snapshot);
    ExploreGlossaryView view(Theme{}, *bench.store, snapshot);
    view.resize(1100, 760);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QCoreApplication::processEvents();
    const std::string keys[] = {snapshot->glossary.front().key, snapshot->glossary.back().key};
    std::size_t next = 0;
    for (auto _ : state) {
        // The five-year term, then another, so each pass builds the detail.
        view.select(keys[next++ % 2]);
        benchmark::DoNotOptimize(view.detail());
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlossaryDetailOfFiveYearsOfMentions)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenTwoLoadedExplorePages(benchmark::State& state) {
    application();
    const auto snapshot = snapshotWithFiveYearsOfMentions();
    ExploreBenchStore bench(snapshot);
    RecorderStore& store = *bench.store;
    store.setArchiveSection(ArchiveSection::explore(ExploreFeature::glossary));
    ExploreView view(store, [] { return Theme{}; });
    view.resize(1100, 760);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    serveUntilDone([&] { return store.explore().snapshot() != nullptr; });
    const ExploreFeature pages[] = {ExploreFeature::people, ExploreFeature::glossary};
    std::size_t next = 0;
    for (auto _ : state) {
        const ExploreFeature page = pages[next++ % 2];
        store.setArchiveSection(ArchiveSection::explore(page));
        serveUntilDone([&] { return view.feature() == page && view.page() != nullptr; });
    }
    if (store.explore().isLoading()) {
        state.SkipWithError("a page switch started a load");
    }
}
BENCHMARK(BM_SwitchBetweenTwoLoadedExplorePages)->Unit(benchmark::kMillisecond);

// The Explore screen over a generated library of 2,000 meetings while its
// first build runs: the longest turn of the event loop from the screen's
// first show until the build has landed, as a timer of 1 ms sees it (the
// build itself runs in the Explore service; the GUI thread only paints and
// takes the result). Counters "longestStallMs", reported, split into
// "whileBuildingMs" and "landingMs" (from the turn that takes the result).
void BM_LongestStallDuringAColdBuildOf2000Meetings(benchmark::State& state) {
    application();
    constexpr std::size_t meetings = 2000;
    bench::BenchLibrary& library = bench::exploreLibrary(static_cast<int>(meetings));
    for (auto _ : state) {
        RecorderStore store(Archive(library.root()), library.environment());
        while (!store.archiveLoaded() || store.entries().size() < meetings) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        store.setArchiveSection(ArchiveSection::explore(ExploreFeature::glossary));
        ExploreView view(store, [] { return Theme{}; });
        view.resize(1100, 760);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        // Turns that end before the build has landed, and the turns from the
        // one that takes its result on.
        double whileBuilding = 0;
        double landing = 0;
        QElapsedTimer turn;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const double length = static_cast<double>(turn.nsecsElapsed()) / 1e6;
            double& longest = store.explore().snapshot() ? landing : whileBuilding;
            longest = std::max(longest, length);
            turn.restart();
        });
        turn.start();
        beat.start();
        view.show();
        serveUntilDone([&] { return store.explore().snapshot() != nullptr && !store.explore().isLoading(); });
        // A little longer, so that the beat after the landing turn is seen.
        QElapsedTimer after;
        after.start();
        serveUntilDone([&] { return after.elapsed() > 100; });
        beat.stop();
        state.counters["longestStallMs"] = std::max(whileBuilding, landing);
        state.counters["whileBuildingMs"] = whileBuilding;
        state.counters["landingMs"] = landing;
    }
}
BENCHMARK(BM_LongestStallDuringAColdBuildOf2000Meetings)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ffmpeg(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    if (!ChildProcess::run(options).status.succeeded()) {
        std::abort();
    }
}

// A 2-hour meeting of 240 segments per source (video, application audio,
// microphone): one file of each kind, hard-linked under each segment's
// name. Kept for the process.
const ArchiveEntry& longMeeting() {
    static bench::ScratchFolder folder("explore-clip-bench");
    static const ArchiveEntry entry = [] {
        const fs::path meetingFolder = folder.path() / "meeting";
        fs::create_directories(meetingFolder);
        const std::string length = std::to_string(segmentSeconds);
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=5:duration=" + length, "-c:v", "libx264", "-preset",
                "veryfast", "-pix_fmt", "yuv420p", (meetingFolder / "v.mov").string()});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-ac", "2", "-c:a",
                "aac", (meetingFolder / "a.mov").string()});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=" + length, "-ac", "1", "-c:a",
                "aac", (meetingFolder / "m.mov").string()});
        Meeting meeting("Bench", 0,
                        {Source{"screen", "Window", "video"}, Source{"app", "Audio", "audio"},
                         Source{"mic", "Microphone", "microphone"}},
                        "mic");
        meeting.state = SessionState::finalized;
        for (int i = 0; i < segmentCount; ++i) {
            for (const auto& [source, file] : {std::pair<std::string, std::string>{"screen", "v.mov"},
                                               {"app", "a.mov"},
                                               {"mic", "m.mov"}}) {
                const std::string name = source + "-" + std::to_string(i) + ".mov";
                fs::create_hard_link(meetingFolder / file, meetingFolder / name);
                Segment segment;
                segment.id = source + std::to_string(i);
                segment.sourceID = source;
                segment.file = name;
                segment.start = i * segmentSeconds;
                segment.duration = segmentSeconds;
                meeting.segments.push_back(segment);
            }
        }
        return ArchiveEntry(meetingFolder, meeting);
    }();
    return entry;
}

void BM_TwoHourItemThroughTheAssembly(benchmark::State& state) {
    const ArchiveEntry& entry = longMeeting();
    PlayerItemAssembly assembly(entry.directory / "fillers");
    assembly.make(entry, std::string("mic")).get(); // the fillers, once
    for (auto _ : state) {
        benchmark::DoNotOptimize(assembly.make(entry, std::string("mic")).get());
    }
}
BENCHMARK(BM_TwoHourItemThroughTheAssembly)->Unit(benchmark::kMillisecond);

void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

void BM_SecondClipOfTheMeetingPressToPlaying(benchmark::State& state) {
    application();
    const ArchiveEntry& entry = longMeeting();
    ::setenv("PULSE_PROP", "media.role=test", 1);
    ExploreClipPlayer player;
    const ExploreMoment first = momentOf(entry.id(), 60, 65, 0);
    player.toggle(first, &entry, false);
    serveUntil([&] { return player.playingID() || player.problem(); });
    if (player.problem()) {
        state.SkipWithError(player.problem()->c_str());
        return;
    }
    int index = 1;
    for (auto _ : state) {
        // Far apart in the meeting, as the rows of a page are.
        const double offset = static_cast<double>((index * 2477) % 7000) + 10;
        const ExploreMoment moment = momentOf(entry.id(), offset, offset + 5, index++);
        player.toggle(moment, &entry, false);
        serveUntil([&] { return player.playingID() == moment.id() || player.problem(); });
    }
    player.stop();
}
BENCHMARK(BM_SecondClipOfTheMeetingPressToPlaying)->Unit(benchmark::kMillisecond)->Iterations(30);

// The questions and decisions of the generated library, built once as the
// Explore service builds them.
const std::shared_ptr<const ExploreSnapshot>& pagesSnapshot() {
    static const std::shared_ptr<const ExploreSnapshot> built = [] {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->corpus = bench::exploreCorpus();
        snapshot->questions = QuestionLedger::build(snapshot->corpus);
        snapshot->recurringQuestions = QuestionLedger::recurringPositions(snapshot->questions, 2, 0.6);
        snapshot->decisions = DecisionLedger::build(snapshot->corpus);
        return std::shared_ptr<const ExploreSnapshot>(std::move(snapshot));
    }();
    return built;
}

// A recorder over an empty library, for the pages' settings and user state.
struct PageHost {
    bench::ScratchFolder folder{"explore-pages-bench"};
    std::unique_ptr<RecorderStore> store;
    Theme theme;

    PageHost() {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    }
};

void figures(benchmark::State& state, std::vector<double> times) {
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters["questions"] = static_cast<double>(pagesSnapshot()->questions.size());
    state.counters["decisions"] = static_cast<double>(pagesSnapshot()->decisions.size());
    std::size_t largest = 0;
    for (const auto& group : pagesSnapshot()->recurringQuestions) {
        largest = std::max(largest, group.size());
    }
    state.counters["largest_group"] = static_cast<double>(largest);
    state.counters["groups"] = static_cast<double>(pagesSnapshot()->recurringQuestions.size());
    state.counters["load1"] = bench::loadAverage();
}

template <class Page>
std::unique_ptr<Page> shownPage(PageHost& host) {
    auto page = std::make_unique<Page>(host.theme, *host.store, pagesSnapshot());
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(1280, 800);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

template <class Page>
void firstPaint(benchmark::State& state) {
    application();
    pagesSnapshot();
    PageHost host;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto page = shownPage<Page>(host);
        benchmark::DoNotOptimize(page->grab());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    figures(state, times);
}

void BM_QuestionsPageFirstPaint(benchmark::State& state) { firstPaint<ExploreQuestionsView>(state); }
BENCHMARK(BM_QuestionsPageFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_DecisionsPageFirstPaint(benchmark::State& state) { firstPaint<ExploreDecisionsView>(state); }
BENCHMARK(BM_DecisionsPageFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// A keystroke types the pair's second letter, the next one deletes it, so
// that each step filters the whole list and draws it.
template <class Page>
void keystrokes(benchmark::State& state, const std::string& pair) {
    application();
    pagesSnapshot();
    PageHost host;
    auto page = shownPage<Page>(host);
    std::vector<double> times;
    bool full = false;
    for (auto _ : state) {
        full = !full;
        QElapsedTimer timer;
        timer.start();
        page->setSearch(full ? pair : pair.substr(0, 1));
        page->list()->viewport()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    figures(state, times);
}

void BM_QuestionsKeystrokeCommonPair(benchmark::State& state) { keystrokes<ExploreQuestionsView>(state, "th"); }
BENCHMARK(BM_QuestionsKeystrokeCommonPair)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_QuestionsKeystrokeRarePair(benchmark::State& state) { keystrokes<ExploreQuestionsView>(state, "qz"); }
BENCHMARK(BM_QuestionsKeystrokeRarePair)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_DecisionsKeystrokeCommonPair(benchmark::State& state) { keystrokes<ExploreDecisionsView>(state, "th"); }
BENCHMARK(BM_DecisionsKeystrokeCommonPair)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_DecisionsKeystrokeRarePair(benchmark::State& state) { keystrokes<ExploreDecisionsView>(state, "qz"); }
BENCHMARK(BM_DecisionsKeystrokeRarePair)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_QuestionsFilterSwitch(benchmark::State& state) {
    application();
    pagesSnapshot();
    PageHost host;
    auto page = shownPage<ExploreQuestionsView>(host);
    std::vector<double> times;
    std::size_t index = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page->setFilter(ExploreQuestionsRules::filters[index++ % std::size(ExploreQuestionsRules::filters)]);
        page->list()->viewport()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    figures(state, times);
}
BENCHMARK(BM_QuestionsFilterSwitch)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_DecisionsSourceSwitch(benchmark::State& state) {
    application();
    pagesSnapshot();
    PageHost host;
    auto page = shownPage<ExploreDecisionsView>(host);
    std::vector<double> times;
    std::size_t index = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page->setSource(ExploreDecisionsRules::sources[index++ % std::size(ExploreDecisionsRules::sources)]);
        page->list()->viewport()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    figures(state, times);
}
BENCHMARK(BM_DecisionsSourceSwitch)->Unit(benchmark::kMillisecond)->Iterations(100);

template <class Page>
void scrollByPage(benchmark::State& state) {
    application();
    pagesSnapshot();
    PageHost host;
    auto page = shownPage<Page>(host);
    if constexpr (std::is_same_v<Page, ExploreQuestionsView>) {
        page->setFilter(ExploreQuestionsRules::Filter::all);
    } else {
        page->setShowsPossible(true);
    }
    QScrollBar* bar = page->list()->verticalScrollBar();
    std::vector<double> times;
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        QElapsedTimer timer;
        timer.start();
        page->list()->viewport()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    figures(state, times);
}

void BM_QuestionsScrollOnePagePaint(benchmark::State& state) { scrollByPage<ExploreQuestionsView>(state); }
BENCHMARK(BM_QuestionsScrollOnePagePaint)->Unit(benchmark::kMillisecond)->Iterations(100);
void BM_DecisionsScrollOnePagePaint(benchmark::State& state) { scrollByPage<ExploreDecisionsView>(state); }
BENCHMARK(BM_DecisionsScrollOnePagePaint)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_QuestionsCopyList(benchmark::State& state) {
    application();
    pagesSnapshot();
    PageHost host;
    auto page = shownPage<ExploreQuestionsView>(host);
    page->setFilter(ExploreQuestionsRules::Filter::all);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page->copyList();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    figures(state, times);
}
BENCHMARK(BM_QuestionsCopyList)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DecisionsExport(benchmark::State& state) {
    application();
    pagesSnapshot();
    PageHost host;
    auto page = shownPage<ExploreDecisionsView>(host);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page->copyDecisionLog();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["rows"] = static_cast<double>(page->rows().size());
    figures(state, times);
}
BENCHMARK(BM_DecisionsExport)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
