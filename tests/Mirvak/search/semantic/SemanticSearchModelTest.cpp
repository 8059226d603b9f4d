// The meaning-search model over the real engine and a real index folder:
// the stored mode, the preparation's progress and its replacement, the
// debounced searches (superseded ones dropped by generation), grouping by
// meeting and the failures. The embedder is the application's own, wrapped
// so that a test can count its calls, make it fail or take its languages
// away.
#include "Mirvak/search/SemanticSearchModel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/search/SemanticIndexStore.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <stdexcept>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = SemanticIndexState;

// The application's embedder; a query holding "explode" fails, and the
// languages can be taken away as on a machine without sentence models.
class WatchedEmbedder final : public SentenceEmbedder {
public:
    std::string identity() const override { return real_.identity(); }
    // Asked anew on each call, so a test can set the flag between a preparation and a search on
    // the same model.
    std::vector<SemanticLanguage> availableLanguages() const override {
        return languagesGone ? std::vector<SemanticLanguage>{} : real_.availableLanguages();
    }
    std::optional<std::vector<float>> embed(std::string_view text, SemanticLanguage language) const override {
        // Counted before the failure below, so an embedding that throws counts as well. An
        // unchanged count therefore means that the embedder was not asked at all.
        ++calls;
        // Looks at whatever text is embedded, passages included: a transcript sentence holding the
        // word would fail while the index is built.
        if (text.find("explode") != std::string_view::npos) {
            throw std::runtime_error("the embedding blew up");
        }
        return real_.embed(text, language);
    }

    // Mutable because embed is const, and atomic like the flag below, so that test and engine may
    // use them from different threads.
    mutable std::atomic<int> calls = 0;
    std::atomic<bool> languagesGone = false;

private:
    HashedSentenceEmbedder real_;
};

class SemanticSearchModelTest : public ::testing::Test {
protected:
    test::TemporaryFolder temporary;
    fs::path library = temporary.path() / "Library";
    // A store in the temporary folder, so the mode a test sets never reaches the settings of
    // whoever runs it.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(temporary.path() / "defaults.json");
    // Shared by every engine of the test: the count covers all of them, and the flag takes the
    // languages from all of them.
    std::shared_ptr<WatchedEmbedder> embedder = std::make_shared<WatchedEmbedder>();

    // Each call makes a new engine over the same index folder below the library. The lambda holds
    // its own shared pointer, so the embedder lives as long as the engine needs it.
    std::shared_ptr<SemanticSearchEngine> engine(bool readOnly = false) {
        return std::make_shared<SemanticSearchEngine>(SemanticIndexStore(SemanticIndexStore::defaultDirectory(library)),
                                                      SemanticPassageChunker(25, 60, 20.0), readOnly,
                                                      [use = embedder] { return use; });
    }
    std::unique_ptr<SemanticSearchModel> model(bool readOnly = false) {
        return std::make_unique<SemanticSearchModel>(library, engine(readOnly), defaults);
    }

    // A meeting of the library whose one transcript holds the sentences,
    // 30 s apart so that each is a passage of its own.
    ArchiveEntry addMeeting(const std::string& title, double startedAt, const std::vector<std::string>& sentences,
                            SessionState state = SessionState::finalized) {
        // The meeting is created in the archive first, because the transcript is saved into the
        // folder that create returns.
        Meeting meeting(title, 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{startedAt};
        meeting.state = state;
        const fs::path folder = Archive(library).create(meeting);
        // No sentences means no transcript at all, not an empty one.
        if (!sentences.empty()) {
            std::vector<TranscriptUtterance> utterances;
            for (const std::string& sentence : sentences) {
                TranscriptUtterance utterance;
                utterance.id = "u" + std::to_string(utterances.size());
                // The size before the push gives both the name and the time: u0 runs from 5 to 11
                // s, u1 from 35 to 41 s, with 24 s of silence between them.
                utterance.start = 5 + 30.0 * static_cast<double>(utterances.size());
                utterance.end = utterance.start + 6;
                utterance.text = sentence;
                utterances.push_back(std::move(utterance));
            }
            TranscriptArtifacts::save(TranscriptDocument(Uuid::random().text(), meeting.id(), "microphone", "test",
                                                         "en", std::move(utterances)),
                                      folder);
        }
        // Read back from disk, so the entry holds what the archive stored and not the object built
        // above.
        return ArchiveEntry(folder, Archive::read(folder));
    }

    // Budget, hiring and an untranscribed meeting, newest first.
    std::vector<ArchiveEntry> library3() {
        // The tests rely on these positions: 0 is the budget, 1 the hiring plan, 2 the silent
        // call. The blanks around the first title are there for the grouping, which has to trim
        // them.
        return {addMeeting("  Budget review  ", 3000,
                           {"We spend too much money on cloud invoices every month.",
                            "The invoices for the budget need a second look before Friday."}),
                addMeeting("Hiring plan", 2000, {"We will hire two designers and an engineer this summer."}),
                addMeeting("Silent call", 1000, {})};
    }

    // True means that the preparation has ended, not that it went well: a failed one calls back
    // too. Callers must look at indexState for the outcome.
    static bool prepared(SemanticSearchModel& model, std::vector<ArchiveEntry> entries, std::stop_token stop = {}) {
        bool done = false;
        model.prepare(std::move(entries), stop, [&] { done = true; });
        return test::processEventsUntil([&] { return done; });
    }
    // As with prepared, a failed search also counts as ended. The debounce is zero by default, so
    // only tests about the waiting itself have to wait.
    static bool searched(SemanticSearchModel& model, const std::string& query, std::vector<ArchiveEntry> scope,
                         std::chrono::milliseconds debounce = 0ms) {
        bool done = false;
        model.search(query, std::move(scope), debounce, {}, [&] { done = true; });
        return test::processEventsUntil([&] { return done; });
    }
    // Keeps the order of the groups, so a comparison checks the ranking as well as the members.
    static std::vector<std::string> groupIDs(const SemanticSearchModel& model) {
        std::vector<std::string> ids;
        for (const SemanticResultGroup& group : model.groups()) {
            ids.push_back(group.meetingID);
        }
        return ids;
    }
};

TEST_F(SemanticSearchModelTest, TheModeComesFromTheSettingAndOnlyAChangeIsStored) {
    // stored value | standard store | MIRVAK_RUNNING_TESTS | mode
    struct Row {
        const char* name;
        std::optional<std::string> stored;
        bool standard;
        const char* testing;
        ArchiveSearchMode expected;
    };
    // Only the exact lower-case word turns meaning search on. The last three rows separate the two
    // conditions: a stored "meaning" is ignored when the store is the standard one and the
    // variable is "1", not when just one of them holds.
    const Row rows[] = {
        {"meaning", "meaning", false, nullptr, ArchiveSearchMode::meaning},
        {"capitalised", "Meaning", false, nullptr, ArchiveSearchMode::exact},
        {"other text", "semantic", false, nullptr, ArchiveSearchMode::exact},
        {"exact", "exact", false, nullptr, ArchiveSearchMode::exact},
        {"absent", std::nullopt, false, nullptr, ArchiveSearchMode::exact},
        {"standard store in a test run", "meaning", true, "1", ArchiveSearchMode::exact},
        {"standard store outside a test run", "meaning", true, "0", ArchiveSearchMode::meaning},
        {"other store in a test run", "meaning", false, "1", ArchiveSearchMode::meaning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A file for each row, so that no value is left over from the row before; the absent row
        // depends on it.
        UserDefaults store(temporary.path() / (std::string(row.name) + ".json"));
        if (row.stored) {
            store.setString(SemanticSearchModel::modeKey, *row.stored);
        }
        // The variable's value is passed as an argument, so the table runs without touching the
        // environment.
        EXPECT_EQ(SemanticSearchModel::initialMode(store, row.standard, row.testing), row.expected);
    }

    // A store of its own is honoured even in a test run.
    test::ScopedEnvironment environment;
    environment.set("MIRVAK_RUNNING_TESTS", "1");
    defaults->setString(SemanticSearchModel::modeKey, "meaning");
    EXPECT_EQ(model()->mode(), ArchiveSearchMode::meaning);

    // With nothing stored the next model starts in exact mode. Setting exact again is then no
    // change and must neither write the key nor send the signal.
    defaults->remove(SemanticSearchModel::modeKey);
    auto search = model();
    int changes = 0;
    QObject::connect(search.get(), &SemanticSearchModel::modeChanged, [&] { ++changes; });
    search->setMode(ArchiveSearchMode::exact);
    EXPECT_FALSE(defaults->contains(SemanticSearchModel::modeKey)) << "the same mode wrote";
    EXPECT_EQ(changes, 0);
    search->setMode(ArchiveSearchMode::meaning);
    EXPECT_EQ(defaults->string(SemanticSearchModel::modeKey), "meaning");
    search->setMode(ArchiveSearchMode::exact);
    EXPECT_EQ(defaults->string(SemanticSearchModel::modeKey), "exact");
    // Two for three calls: exact to exact is silent, then to meaning and back to exact count one
    // each.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(search->usesMeaningSearch("budget"));
    search->setMode(ArchiveSearchMode::meaning);
    // Meaning search needs both the mode and a query with something besides white space, so blanks
    // around a word do no harm.
    EXPECT_TRUE(search->usesMeaningSearch(" budget "));
    EXPECT_FALSE(search->usesMeaningSearch(" \n\t "));
}

TEST_F(SemanticSearchModelTest, PreparationShowsProgressEndsReadyAndWritesTheIndex) {
    const auto entries = library3();
    auto search = model();
    std::vector<State> states;
    // Keeps a state only when it differs from the last one, since the signal may come several
    // times for the same state.
    QObject::connect(search.get(), &SemanticSearchModel::changed, [&] {
        if (states.empty() || states.back() != search->indexState()) {
            states.push_back(search->indexState());
        }
    });
    ASSERT_TRUE(prepared(*search, entries));
    ASSERT_FALSE(states.empty());
    // The total is known before any meeting is done, so the first state already says 0 of 3.
    EXPECT_EQ(states.front(), State::preparing(0, 3));
    // Two of three, because the silent call has no transcript and so no passages to search.
    EXPECT_EQ(search->indexState(), State::ready(2, 3));
    EXPECT_EQ(search->availableLanguages(), (std::vector<SemanticLanguage>{allSemanticLanguages.begin(),
                                                                           allSemanticLanguages.end()}));
    // Each of the three meetings was built anew (the silent one to no
    // passages), one more at the end.
    EXPECT_EQ(search->indexGeneration(), 4);
    const SemanticIndexStore store(SemanticIndexStore::defaultDirectory(library));
    // The two transcribed meetings each have an index file of their own, found by the meeting's
    // identifier.
    EXPECT_TRUE(fs::exists(store.fileURL(entries[0].id())));
    EXPECT_TRUE(fs::exists(store.fileURL(entries[1].id())));

    // A refresh that reuses every meeting shows no progress and rises once.
    states.clear();
    // The same model and entries again, with the recorded states emptied, so that the loop sees
    // the second run alone. A state of preparing here would mean that progress was shown for
    // meetings that were merely reused.
    ASSERT_TRUE(prepared(*search, entries));
    for (const State& state : states) {
        EXPECT_EQ(state.kind, State::Kind::ready);
    }
    EXPECT_EQ(search->indexState(), State::ready(2, 3));
    // Four from the first run and one for the end of this one.
    EXPECT_EQ(search->indexGeneration(), 5);
}

TEST_F(SemanticSearchModelTest, ProgressRaisesTheGenerationOnlyWhenMoreMeetingsWereEmbedded) {
    // No preparation is started: the reports are handed straight to the model, so the numbers
    // depend on nothing but the rows.
    auto search = model();
    // completed, total, embedded | generation after the report
    const std::pair<SemanticIndexProgress, std::int64_t> reports[] = {
        {{1, 3, 0}, 0}, {{2, 3, 1}, 1}, {{2, 3, 2}, 1}, {{3, 3, 3}, 2}};
    // The rows build on each other, as the model remembers the report before. The generation rises
    // where both completed and embedded went up (rows two and four). It stays when nothing was
    // embedded yet (row one) or when completed stands still at 2 (row three).
    for (const auto& [progress, generation] : reports) {
        SCOPED_TRACE(testing::Message() << progress.completed << "," << progress.total << "," << progress.embedded);
        search->applyProgress(progress);
        // The shown progress follows every report, including those that leave the generation
        // alone.
        EXPECT_EQ(search->indexState(), State::preparing(progress.completed, progress.total));
        EXPECT_EQ(search->indexGeneration(), generation);
    }
}

TEST_F(SemanticSearchModelTest, OnlyFinishedMeetingsAreCandidates) {
    // Both have a transcript, so it is their state and not a lack of text that keeps them out.
    const std::vector<ArchiveEntry> live = {
        addMeeting("Now", 10, {"We spend money."}, SessionState::recording),
        addMeeting("Held", 20, {"We spend money."}, SessionState::paused)};
    auto search = model();
    std::optional<State> first;
    // Only the first state is kept. It shows that the unfinished meetings were taken out before
    // the total was announced, not skipped along the way.
    QObject::connect(search.get(), &SemanticSearchModel::changed, [&] {
        if (!first) {
            first = search->indexState();
        }
    });
    ASSERT_TRUE(prepared(*search, live));
    EXPECT_EQ(first, State::preparing(0, 0));
    // Nothing to index is an ordinary end, not a failure.
    EXPECT_EQ(search->indexState(), State::ready(0, 0));
}

TEST_F(SemanticSearchModelTest, AStoppedPreparationChangesNothingAndItsReplacementFinishes) {
    const auto entries = library3();
    auto search = model();
    std::stop_source replaced;
    bool firstDone = false;
    search->prepare(entries, replaced.get_token(), [&] { firstDone = true; });
    // Asked for before any event is processed here, so the stop comes while the first preparation
    // is still under way or not yet begun.
    replaced.request_stop();
    ASSERT_TRUE(prepared(*search, entries));
    // The stopped preparation has to call back as well. Which of the two ends first is not fixed,
    // so it gets a wait of its own.
    ASSERT_TRUE(test::processEventsUntil([&] { return firstDone; }));
    EXPECT_EQ(search->indexState(), State::ready(2, 3));
}

TEST_F(SemanticSearchModelTest, AFailedPreparationIsTheStateAndKeepsTheRest) {
    const auto entries = library3();
    // A read-only engine refuses to update.
    auto search = model(true);
    // True although the engine refuses, since the callback also follows a failure.
    ASSERT_TRUE(prepared(*search, entries));
    EXPECT_EQ(search->indexState(), State::failed(SemanticSearchError::readOnly().description()));
    // The failure is told by the state alone: no languages are taken over and the generation stays
    // at 0.
    EXPECT_TRUE(search->availableLanguages().empty());
    EXPECT_EQ(search->indexGeneration(), 0);
}

TEST_F(SemanticSearchModelTest, SearchesGroupByMeetingWithinTheScope) {
    const auto entries = library3();
    auto search = model();
    search->setMode(ArchiveSearchMode::meaning);
    ASSERT_TRUE(prepared(*search, entries));

    // The blanks around the query must be gone from searchedQuery below.
    ASSERT_TRUE(searched(*search, "  money we spend on invoices \n", entries));
    ASSERT_FALSE(search->groups().empty());
    // Used only up to the next search, which fills the groups anew.
    const SemanticResultGroup& budget = search->groups().front();
    EXPECT_EQ(budget.meetingID, entries[0].id());
    EXPECT_EQ(budget.title, "Budget review");
    EXPECT_EQ(budget.startedAt.secondsSince1970, 3000);
    // resultCount counts the results in all groups, not the groups, so it is compared with their
    // sum.
    std::int64_t count = 0;
    for (const SemanticResultGroup& group : search->groups()) {
        count += static_cast<std::int64_t>(group.results.size());
    }
    EXPECT_EQ(search->resultCount(), count);
    EXPECT_EQ(search->searchedQuery(), "money we spend on invoices");
    EXPECT_FALSE(search->isSearching());

    // Outside the scope nothing is found; an empty scope finds nothing.
    ASSERT_TRUE(searched(*search, "money we spend on invoices", {entries[1], entries[2]}));
    for (const SemanticResultGroup& group : search->groups()) {
        EXPECT_NE(group.meetingID, entries[0].id());
    }
    // An empty scope must not be taken for the whole library. The search still counts as done, so
    // searchedQuery is set.
    ASSERT_TRUE(searched(*search, "money we spend on invoices", {}));
    EXPECT_TRUE(search->groups().empty());
    EXPECT_EQ(search->resultCount(), 0);
    EXPECT_EQ(search->searchedQuery(), "money we spend on invoices");
}

TEST_F(SemanticSearchModelTest, ABlankQueryOrExactModeClearsWithoutAskingTheEngine) {
    const auto entries = library3();
    auto search = model();
    search->setMode(ArchiveSearchMode::meaning);
    ASSERT_TRUE(prepared(*search, entries));
    for (const auto& [name, mode, query] :
         {std::tuple{"blank query", ArchiveSearchMode::meaning, " \n\t "}, std::tuple{"exact mode", ArchiveSearchMode::exact, "money"}}) {
        SCOPED_TRACE(name);
        // Each round begins with a search that finds something; otherwise empty groups at the end
        // would prove nothing.
        search->setMode(ArchiveSearchMode::meaning);
        ASSERT_TRUE(searched(*search, "money", entries));
        ASSERT_FALSE(search->groups().empty());
        search->setMode(mode);
        // Taken after the good search, so any further embedding can only come from the search
        // below.
        const int calls = embedder->calls;
        bool done = false;
        search->search(query, entries, 300ms, {}, [&] { done = true; });
        // No events were processed since the call, so the callback ran inside search itself, in
        // spite of the 300 ms debounce.
        EXPECT_TRUE(done) << "cleared at once";
        EXPECT_TRUE(search->groups().empty());
        EXPECT_EQ(search->resultCount(), 0);
        EXPECT_FALSE(search->isSearching());
        // Holds no query at all, unlike a search that ran and found nothing, which leaves its text
        // here.
        EXPECT_FALSE(search->searchedQuery());
        EXPECT_EQ(embedder->calls, calls);
    }
}

TEST_F(SemanticSearchModelTest, ASupersededSearchNeverReachesTheGroups) {
    const auto entries = library3();
    auto search = model();
    search->setMode(ArchiveSearchMode::meaning);
    ASSERT_TRUE(prepared(*search, entries));
    // Once true it stays true, and it is checked at each change. Budget results that showed up for
    // a moment and were then replaced would still fail the test.
    bool sawBudget = false;
    QObject::connect(search.get(), &SemanticSearchModel::changed, [&] {
        for (const SemanticResultGroup& group : search->groups()) {
            sawBudget = sawBudget || group.meetingID == entries[0].id();
        }
    });

    bool firstDone = false;
    bool secondDone = false;
    search->search("money on invoices", entries, 300ms, {}, [&] { firstDone = true; });
    // The debounce already counts as searching, before the engine has been asked.
    EXPECT_TRUE(search->isSearching());
    QElapsedTimer clock;
    clock.start();
    // Waits while events keep running. At 100 ms the first search is still inside its 300 ms, so
    // the second replaces it before its turn.
    ASSERT_TRUE(test::processEventsUntil([&] { return clock.elapsed() >= 100; }));
    search->search("hire designers", entries, 300ms, {}, [&] { secondDone = true; });
    // The replaced search must call back too, or whoever waits for it would hang; only its results
    // are dropped.
    ASSERT_TRUE(test::processEventsUntil([&] { return firstDone && secondDone; }));
    EXPECT_FALSE(sawBudget);
    EXPECT_EQ(groupIDs(*search), std::vector<std::string>{entries[1].id()});
    EXPECT_EQ(search->searchedQuery(), "hire designers");
    EXPECT_FALSE(search->isSearching());
    // One for each call of search; the change of mode and the preparation before them do not
    // count.
    EXPECT_EQ(search->searchGeneration(), 2);
}

TEST_F(SemanticSearchModelTest, AStopDuringTheDebounceEndsTheSearchBeforeTheEngine) {
    const auto entries = library3();
    auto search = model();
    search->setMode(ArchiveSearchMode::meaning);
    ASSERT_TRUE(prepared(*search, entries));
    const int calls = embedder->calls;
    std::stop_source stop;
    bool done = false;
    // Ten seconds of debounce make sure that the stop falls into the wait and not into a running
    // search.
    search->search("money", entries, 10s, stop.get_token(), [&] { done = true; });
    EXPECT_TRUE(search->isSearching());
    stop.request_stop();
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
    EXPECT_FALSE(search->isSearching());
    // A search stopped this early leaves no query behind, whereas one that fails in the engine
    // does, as the failure test expects.
    EXPECT_FALSE(search->searchedQuery());
    EXPECT_EQ(embedder->calls, calls);
}

TEST_F(SemanticSearchModelTest, SearchFailuresAreStatesOrOneProblem) {
    auto entries = library3();
    // A transcript that cannot be read gives the preparation a problem.
    const ArchiveEntry broken = addMeeting("Broken", 500, {"We spend money."});
    // Every file of every revision is overwritten, so no readable copy is left for the indexer to
    // turn to.
    for (const auto& revision : fs::directory_iterator(broken.directory / "transcripts")) {
        for (const auto& file : fs::recursive_directory_iterator(revision.path())) {
            if (file.is_regular_file()) {
                test::writeFile(file.path(), "{ not json");
            }
        }
    }
    entries.push_back(broken);
    auto search = model();
    search->setMode(ArchiveSearchMode::meaning);
    ASSERT_TRUE(prepared(*search, entries));
    // Kept for the comparisons below, which need to tell the problems of a preparation from that
    // of a search.
    const std::vector<std::string> preparationProblems = search->problems();
    ASSERT_FALSE(preparationProblems.empty());

    ASSERT_TRUE(searched(*search, "please explode", entries));
    // The whole list is compared: the search failure takes the place of the preparation's problems
    // and is not added to them. The text after the colon is the message of the thrown exception.
    EXPECT_EQ(search->problems(),
              std::vector<std::string>{"Meaning search failed: the embedding blew up"});
    EXPECT_TRUE(search->groups().empty());
    EXPECT_EQ(search->searchedQuery(), "please explode");
    EXPECT_FALSE(search->isSearching());
    // A later good search leaves the failure; the next preparation
    // replaces it.
    ASSERT_TRUE(searched(*search, "money", entries));
    EXPECT_FALSE(search->groups().empty());
    EXPECT_EQ(search->problems().size(), 1u);
    ASSERT_TRUE(prepared(*search, entries));
    // The transcript is still broken, so the next preparation reports the same problems again, now
    // without the search failure.
    EXPECT_EQ(search->problems(), preparationProblems);

    // Taken away after a good preparation, so the index is there and only the search finds no
    // language. That becomes the state unavailable and adds no problem.
    embedder->languagesGone = true;
    ASSERT_TRUE(searched(*search, "money", entries));
    EXPECT_EQ(search->indexState(), State::unavailable());
    EXPECT_EQ(search->problems(), preparationProblems);
    EXPECT_TRUE(search->groups().empty());
    EXPECT_EQ(search->resultCount(), 0);
    EXPECT_EQ(search->searchedQuery(), "money");
    // And a preparation without languages ends unavailable too.
    ASSERT_TRUE(prepared(*search, entries));
    EXPECT_EQ(search->indexState(), State::unavailable());
    EXPECT_TRUE(search->availableLanguages().empty());
}

TEST(SemanticSearchModelGrouping, MeetingsInOrderOfTheirBestResultWithinTheScope) {
    auto entry = [](const std::string& title, double start) {
        Meeting meeting(title, 0, {});
        meeting.startedAt = Date{start};
        // The folder does not have to exist, as grouping works on the entries in memory.
        return ArchiveEntry("/library/" + meeting.id(), meeting);
    };
    const ArchiveEntry a = entry("  Alpha  ", 1);
    // A title of nothing but white space is empty once trimmed, and the group then shows "Untitled
    // meeting".
    const ArchiveEntry b = entry(" \n ", 2);
    const ArchiveEntry c = entry("Gamma", 3);
    // The same meeting listed twice: the first entry wins.
    const ArchiveEntry aAgain("/elsewhere", a.meeting.withTitle("Alpha again"));
    const std::vector<ArchiveEntry> scope = {a, b, c, aAgain};
    auto result = [](const ArchiveEntry& of, double start) {
        SemanticSearchResult r;
        r.meetingID = of.id();
        r.sourceID = "microphone";
        r.start = start;
        return r;
    };
    // Its meeting is not in the scope, so it must be dropped without opening a group.
    SemanticSearchResult outside;
    outside.meetingID = "not-in-scope";
    // Best result first. The first result of a meeting gives its group the place and later ones
    // join it: a has 10 and 30, then come b with 20 and c with 40. Four of the five results are
    // left, in three groups.
    const std::vector<SemanticSearchResult> results = {result(a, 10), result(b, 20), outside, result(a, 30),
                                                       result(c, 40)};
    const auto groups = SemanticSearchModel::groupResults(results, SemanticSearchModel::entriesByID(scope));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].meetingID, a.id());
    EXPECT_EQ(groups[0].title, "Alpha");
    EXPECT_EQ(groups[0].startedAt.secondsSince1970, 1);
    ASSERT_EQ(groups[0].results.size(), 2u);
    EXPECT_EQ(groups[0].results[0].start, 10);
    EXPECT_EQ(groups[0].results[1].start, 30);
    EXPECT_EQ(groups[1].title, "Untitled meeting");
    EXPECT_EQ(groups[2].meetingID, c.id());
}

} // namespace
} // namespace mirvak
