/*
 * Exercises the transcript search model through its query, search and move calls, with a scripted
 * finder in place of the real matcher in all but one test. A search does not reach the finder at
 * once, so the tests run the event loop until it has settled or until the finder holds a promise.
 * The finder either answers immediately or leaves its promise to the test, which then chooses when
 * a result or a failure arrives. Selection, status text and counters are read back afterwards.
 */
#include "Mirvak/review/transcript/TranscriptFindModel.h"

#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

// Twelve passages; "budget" is said in passages 3, 8 and 12.
TranscriptDocument twelvePassages(const std::string& revisionID = "rev-1") {
    std::vector<TranscriptUtterance> utterances;
    for (int i = 1; i <= 12; ++i) {
        TranscriptUtterance passage;
        // Ids count from 1 while the vector counts from 0, so utterances[7] is p8. Times follow
        // the id: p3 runs from 30 to 38 s.
        passage.id = "p" + std::to_string(i);
        passage.start = i * 10.0;
        passage.end = i * 10.0 + 8;
        // The capital B matters: the tests type "budget", which finds these passages only if case
        // is ignored.
        passage.text = (i == 3 || i == 8 || i == 12) ? "We went over the Budget again." : "Nothing to see here.";
        utterances.push_back(passage);
    }
    TranscriptDocument document(revisionID, "meeting", "audio", "model", "en", utterances);
    return document;
}

// A finder the test scripts: it counts its calls and either answers at once
// with the real matcher, or leaves the answer to the test.
struct ScriptedFinder {
    std::vector<std::string> queries;
    bool holdAnswers = false;
    // Answered promises stay in the list, so an index is the number of the held call: held[1] is
    // the second one, even after held[0] was answered.
    std::vector<std::promise<TranscriptFindResults>> held;

    TranscriptFindModel::SearchFunction function() {
        // The closure keeps a pointer to this finder, which therefore must neither move nor end
        // before the model that calls it. The stop token is ignored, so a test can still answer a
        // search that has been overtaken.
        return [this](std::shared_ptr<const std::vector<TranscriptUtterance>> passages, std::string query,
                      std::string locale, std::stop_token) {
            queries.push_back(query);
            std::promise<TranscriptFindResults> promise;
            // The future is taken before the promise may be moved into the list; a moved-from
            // promise has no state left and get_future would throw.
            auto future = promise.get_future();
            if (holdAnswers) {
                held.push_back(std::move(promise));
            } else {
                promise.set_value(TranscriptFind::search(*passages, query, locale, [] {}));
            }
            return future;
        };
    }
};

// Counts the model's change notifications.
struct ChangeCounter {
    explicit ChangeCounter(TranscriptFindModel* model) {
        // Connected without a receiver object, so the connection lasts as long as the model and
        // writes to this counter's address on every change.
        QObject::connect(model, &TranscriptFindModel::changed, [this] { ++count; });
    }
    int count = 0;
};

class TranscriptFindModelTest : public testing::Test {
protected:
    bool settled() {
        return processEventsUntil([&] { return !model.isSearching(); });
    }
    // Types `query` and lets its search finish.
    void find(const std::string& query, const TranscriptDocument& document) {
        model.setQuery(query);
        model.search(&document);
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_TRUE(settled());
    }

    // Declared before the model, which is built from its function; members are destroyed in
    // reverse order, so the finder also outlives the model.
    ScriptedFinder finder;
    TranscriptFindModel model{finder.function(), "en_US"};
    TranscriptDocument document = twelvePassages();
};

TEST_F(TranscriptFindModelTest, QuickTypingSearchesOnlyTheLastText) {
    model.setQuery("a");
    model.search(&document);
    model.setQuery("ab");
    model.search(&document);
    EXPECT_EQ(model.statusText(), "Searching…");
    ASSERT_TRUE(settled());
    // The event loop does not run between the two searches, so "ab" replaces "a" before the finder
    // has been called at all.
    EXPECT_EQ(finder.queries, std::vector<std::string>{"ab"});
    EXPECT_FALSE(model.problem().has_value());
}

TEST_F(TranscriptFindModelTest, StatusOfQueriesWithoutMatches) {
    // Columns: query typed, status once settled, finder called.
    struct Case {
        const char* name;
        std::string query;
        std::string status;
        bool searched;
    };
    // Empty and all-space queries must not call the finder. A lone combining accent is not blank,
    // so it is searched, yet it has to match nothing.
    const std::vector<Case> cases = {
        {"blank", "", "Find in this revision", false},
        {"spaces", "   ", "Find in this revision", false},
        {"lone combining accent", "\u0301", "No matching passages", true},
        {"absent word", "zebra", "No matching passages", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one finder; without clearing, an earlier row's query would count as a
        // call for this one.
        finder.queries.clear();
        find(row.query, document);
        EXPECT_EQ(model.statusText(), row.status);
        EXPECT_EQ(!finder.queries.empty(), row.searched);
        EXPECT_FALSE(model.selection().has_value());
    }
}

// Also under LANG=C, where ICU's default locale tells case apart.
TEST_F(TranscriptFindModelTest, RealFinderIgnoresCaseAndAccents) {
    // Built without a scripted finder, so the model's default search runs. The passages changed at
    // indexes 1, 4 and 6 are p2, p5 and p7; "cafeteria" shows that a match may be part of a word.
    TranscriptFindModel real;
    TranscriptDocument cafes = twelvePassages();
    cafes.utterances[1].text = "Meet at the Café.";
    cafes.utterances[4].text = "THE CAFÉ IS CLOSED";
    cafes.utterances[6].text = "cafeteria";
    real.setQuery("cafe");
    real.search(&cafes);
    ASSERT_TRUE(processEventsUntil([&] { return !real.isSearching(); }));
    EXPECT_EQ(real.results().passageIDs, (std::vector<std::string>{"p2", "p5", "p7"}));
    EXPECT_EQ(real.statusText(), "1 of 3 matching passages");
}

TEST_F(TranscriptFindModelTest, NextAndPreviousWrapAround) {
    find("budget", document);
    ASSERT_TRUE(model.selection().has_value());
    EXPECT_EQ(*model.selection(), (TranscriptFindSelection{"rev-1", "p3"}));
    EXPECT_EQ(model.statusText(), "1 of 3 matching passages");
    EXPECT_EQ(*model.resultsRevisionID(), "rev-1");

    std::vector<std::string> visited;
    for (int i = 0; i < 3; ++i) {
        // False steps forward and true steps back. From p3 the steps give p8, p12 and, wrapping,
        // p3 again; the later step back wraps from p3 to p12.
        model.move(false);
        visited.push_back(model.selection()->passageID);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"p8", "p12", "p3"}));
    // Three moves give 3: the selection made by the search itself is not counted.
    EXPECT_EQ(model.navigationRequest(), 3);
    model.move(true);
    EXPECT_EQ(model.selection()->passageID, "p12");
    EXPECT_EQ(model.statusText(), "3 of 3 matching passages");
}

TEST_F(TranscriptFindModelTest, SingleMatchStaysSelectedButAsksToScrollAgain) {
    document.utterances[7].text = "nothing";
    document.utterances[11].text = "nothing";
    find("budget", document);
    ChangeCounter changes(&model);
    model.move(false);
    EXPECT_EQ(model.selection()->passageID, "p3");
    EXPECT_EQ(model.navigationRequest(), 1);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(model.statusText(), "1 of 1 matching passages");
}

TEST_F(TranscriptFindModelTest, PendingSearchBlocksNavigation) {
    find("budget", document);
    // Set only after the first search has settled, so that one was answered at once and just the
    // repeated search hangs.
    finder.holdAnswers = true;
    model.search(&document); // same query, the revision shown again
    EXPECT_TRUE(model.isSearching());
    EXPECT_FALSE(model.canMove());
    model.move(false);
    EXPECT_EQ(model.navigationRequest(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return finder.held.size() == 1; }));
    // The answer leaves out p3, which was selected until now, so the selection has to come from
    // the new results.
    finder.held[0].set_value(TranscriptFindResults::make("budget", {"p8"}));
    ASSERT_TRUE(settled());
    EXPECT_EQ(model.selection()->passageID, "p8");
    EXPECT_TRUE(model.canMove());
}

TEST_F(TranscriptFindModelTest, ClearingTheQueryForgetsEverything) {
    find("budget", document);
    ChangeCounter changes(&model);
    model.setQuery("");
    EXPECT_FALSE(model.selection().has_value());
    EXPECT_TRUE(model.results().passageIDs.empty());
    EXPECT_EQ(model.statusText(), "Find in this revision");
    EXPECT_GE(changes.count, 1);
    changes.count = 0;
    model.setQuery(""); // an equal query is silent
    EXPECT_EQ(changes.count, 0);
}

TEST_F(TranscriptFindModelTest, AnotherRevisionIsSearchedAgain) {
    find("budget", document);
    TranscriptDocument other = twelvePassages("rev-2");
    // Takes "budget" out of p3, so the first match here is p8 and a selection kept from rev-1
    // would show.
    other.utterances[2].text = "nothing";
    model.search(&other);
    EXPECT_FALSE(model.resultsRevisionID().has_value()); // the old marks go at once
    ASSERT_TRUE(settled());
    EXPECT_EQ(*model.selection(), (TranscriptFindSelection{"rev-2", "p8"}));
    EXPECT_EQ(*model.resultsRevisionID(), "rev-2");
}

TEST_F(TranscriptFindModelTest, FailuresShowUnlessANewerSearchBegan) {
    finder.holdAnswers = true;
    model.setQuery("budget");
    model.search(&document);
    ASSERT_TRUE(processEventsUntil([&] { return finder.held.size() == 1; }));
    finder.held[0].set_exception(std::make_exception_ptr(Error("The disk went away.")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(model.statusText(), "Could not search this transcript: The disk went away.");

    // A newer query overtakes a failing search: its failure is dropped.
    model.search(&document);
    // The unchanged query is searched again after its failure, and the earlier problem is gone
    // while that search is pending.
    ASSERT_TRUE(processEventsUntil([&] { return finder.held.size() == 2; }));
    EXPECT_FALSE(model.problem().has_value());
    model.setQuery("budge");
    model.search(&document);
    // The newer search has begun but has not reached the finder yet, so this failure belongs to an
    // overtaken search.
    finder.held[1].set_exception(std::make_exception_ptr(Error("Too late.")));
    ASSERT_TRUE(processEventsUntil([&] { return finder.held.size() == 3; }));
    finder.held[2].set_value(TranscriptFindResults::make("budge", {"p12"}));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(model.problem().has_value());
    EXPECT_EQ(model.statusText(), "1 of 1 matching passages");
}

TEST_F(TranscriptFindModelTest, CancelledPauseEndsSearchingQuietly) {
    model.setQuery("budget");
    model.search(&document);
    // Cancelled before the event loop has run, so the finder is never called and no problem is
    // shown.
    model.cancelSearch();
    EXPECT_FALSE(model.isSearching());
    EXPECT_TRUE(finder.queries.empty());
    EXPECT_FALSE(model.problem().has_value());
}

TEST_F(TranscriptFindModelTest, FocusRequestsCount) {
    ChangeCounter changes(&model);
    model.requestFocus();
    model.requestFocus();
    EXPECT_EQ(model.focusRequest(), 2);
    EXPECT_EQ(changes.count, 2);
}

} // namespace
} // namespace mirvak
