/*
 * Checks how the Explore user state is decoded from JSON, edited through its store, written to a
 * defaults file and read again. Decoding the whole state is lenient and drops what it cannot read,
 * while a single review state is decoded strictly, and the store tests show the two rules meeting.
 * Store tests work on a defaults.json in a temporary folder of their own and mostly reopen it
 * through a new UserDefaults, so that an expectation covers what reached the file and not what an
 * object still holds in memory. Undo is driven by a recorder that keeps the registered functions
 * for the test to call.
 */
#include "MirvakCore/explore/ExploreTopic.h"
#include "MirvakCore/explore/ExploreUndo.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// Decoding is decided member by member, so a bad value costs that member or element and nothing
// else. Here 7 is dropped from the mentions, "planet" is no known kind and loses its entry, and
// members missing from the text take their defaults. Writing is not symmetrical: all members come
// out, even empty ones, and an unknown key is not carried over.
TEST(ExploreUserState, ReadsEachMemberOnItsOwnAndWritesAllEighteen) {
    const auto stored = json::parse(R"({
        "trackers": [{"id": "t1", "name": "Budget", "terms": ["budget"], "colorIndex": 2,
                      "created": 800000000.5, "notifySince": 800000100}],
        "notifiedTrackerMentions": ["t1|m1", 7],
        "workStart": "nine",
        "hiddenPeople": ["ann"],
        "seriesNames": {"s1": "Standup"},
        "kindOverrides": {"api": "acronym", "x": "planet"},
        "somethingElse": true})");
    const ExploreUserState state = ExploreUserState::fromJSON(stored);
    ASSERT_EQ(state.trackers.size(), 1u);
    // The stored value is a whole number while "created" has a fraction; both forms must decode as
    // seconds from the reference date.
    EXPECT_EQ(state.trackers[0].notifySince, Date::fromReferenceSeconds(800000100));
    EXPECT_EQ(state.trackers[0].lastViewed, std::nullopt);
    EXPECT_EQ(state.notifiedTrackerMentions, std::set<std::string>{"t1|m1"}) << "only the bad element is skipped";
    // "nine" is text where a number belongs, so the default of 9 stands in for it, just as the
    // absent workEnd becomes 18.
    EXPECT_EQ(state.workStart, 9);
    EXPECT_EQ(state.workEnd, 18);
    EXPECT_EQ(state.hiddenPeople, std::set<std::string>{"ann"});
    EXPECT_EQ(state.kindOverrides, (std::map<std::string, ExploreEntityKind>{{"api", ExploreEntityKind::acronym}}));

    const nlohmann::json written = state.toJSON();
    EXPECT_EQ(written.size(), 18u);
    EXPECT_EQ(written["hiddenPeople"], nlohmann::json::array({"ann"}));
    EXPECT_EQ(written["seriesNames"]["s1"], "Standup");
    // An empty map is written as an empty object and not as null, so a reader finds the expected
    // type.
    EXPECT_EQ(written["reviewState"], nlohmann::json::object());
    EXPECT_FALSE(written.contains("somethingElse"));
    EXPECT_FALSE(written["trackers"][0].contains("lastViewed")) << "absent dates are left out";
    // Comparing after one pass through the decoder is what makes this hold: the bad elements are
    // already gone from state, so a second trip loses nothing.
    EXPECT_EQ(ExploreUserState::fromJSON(written), state);
    // Leniency ends at the top level. Without an object there are no members to read, and the
    // decoder throws instead of returning a default state; the store has to handle that case
    // itself.
    EXPECT_THROW(ExploreUserState::fromJSON(nlohmann::json::array()), json::DecodingError);
}

TEST(ExploreUserState, TrackingATopicAppendsANamedTrackerThatDoesNotNotify) {
    // title | the tracker's name | its terms
    struct Case {
        // Shown through SCOPED_TRACE when a row fails, since the rows share the same expectations.
        const char* label;
        std::string title;
        std::string name;
        std::vector<std::string> terms;
    };
    // One character over the limit of 60 for a term, the same limit the legacy trackers are held
    // to.
    const std::string longTitle(61, 'x');
    // The name and the term come from the same title by different rules. The name gets a capital
    // at the start and after a space or hyphen, but not after an apostrophe, and keeps outer white
    // space: " budget\n" becomes " Budget\n". The term is trimmed but keeps its letter case, so
    // "API ROLLOUT" stays as it is. A term that is too long is dropped and not shortened, and the
    // tracker is still added with an empty term list.
    const std::vector<Case> cases{
        {"one lower-case word", "budget", "Budget", {"budget"}},
        {"each word of a phrase", "pricing page", "Pricing Page", {"pricing page"}},
        {"the rest lower case", "API ROLLOUT", "Api Rollout", {"API ROLLOUT"}},
        {"accented letters", "\u00E9lan vital", "\u00C9lan Vital", {"\u00E9lan vital"}},
        {"an apostrophe inside a word", "o'neill deal", "O'neill Deal", {"o'neill deal"}},
        {"a hyphen between words", "go-live", "Go-Live", {"go-live"}},
        {"white space trimmed from the term", " budget\n", " Budget\n", {"budget"}},
        {"a term too long to keep", longTitle, "X" + std::string(60, 'x'), {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        ExploreUserState state;
        // Colour 5 on the first of two trackers separates the possible rules: counting trackers
        // gives 2, while one past the highest colour would give 6.
        state.trackers.emplace_back("EARLIER-1", "One", std::vector<std::string>{"one"}, 5, Date{1}, std::nullopt,
                                    Date{2});
        state.trackers.emplace_back("EARLIER-2", "Two", std::vector<std::string>{"two"}, 0, Date{1}, std::nullopt,
                                    std::nullopt);
        ExploreTopic topic;
        // Differs from the title on purpose: the expected terms are built from the title, so a
        // tracker that used this key would fail.
        topic.term = "key";
        topic.title = row.title;
        // The id and the creation date are passed in by the caller, which lets the test compare
        // them exactly.
        state.trackTopic(topic, "6F9619FF-8B86-D011-B42D-00C04FC964FF", Date{1'800'000'000});

        ASSERT_EQ(state.trackers.size(), 3u);
        const ExploreTracker& made = state.trackers.back();
        EXPECT_EQ(made.id, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
        EXPECT_EQ(made.name, row.name);
        EXPECT_EQ(made.terms, row.terms);
        // The number of trackers before it, not the highest colour in use.
        EXPECT_EQ(made.colorIndex, 2);
        EXPECT_EQ(made.created, Date{1'800'000'000});
        EXPECT_EQ(made.lastViewed, std::nullopt);
        EXPECT_EQ(made.notifySince, std::nullopt);
        EXPECT_FALSE(made.toJSON().contains("notifySince"));
        // The new tracker must go to the end and leave the earlier ones in place, because tracker
        // order is part of the state's equality.
        EXPECT_EQ(state.trackers[0].id, "EARLIER-1");
        EXPECT_EQ(state.trackers[1].id, "EARLIER-2");
    }
}

TEST(ExploreUserState, EqualityIgnoresSetOrderButNotTrackerOrder) {
    // Both texts hold the same members in a different order. They land in sorted sets and maps, so
    // the order in the text is lost on reading.
    const auto a = ExploreUserState::fromJSON(json::parse(R"({"hiddenQuotes": ["x", "y"], "seriesNames": {"a": "A", "b": "B"}})"));
    const auto b = ExploreUserState::fromJSON(json::parse(R"({"seriesNames": {"b": "B", "a": "A"}, "hiddenQuotes": ["y", "x"]})"));
    EXPECT_EQ(a, b);

    const ExploreTracker first("t1", "Budget", {"budget"}, 0, Date{0}, std::nullopt, std::nullopt);
    const ExploreTracker second("t2", "Roadmap", {"roadmap"}, 1, Date{0}, std::nullopt, std::nullopt);
    // Trackers are kept in a list, so the same two in another order make a different state, and a
    // reordering therefore counts as a change.
    ExploreUserState inOrder;
    inOrder.trackers = {first, second};
    ExploreUserState swapped;
    swapped.trackers = {second, first};
    EXPECT_NE(inOrder, swapped);
}

// What a new store reads from the two keys: the stored state (absent when
// null) and the legacy tracker words (absent when null).
TEST(ExploreUserStore, ReadsTheStoredStateOrFallsBackToTheLegacyTrackers) {
    const std::string sixty(60, 'a');
    const std::string sixtyOne(61, 'b');
    // Builds "word0" to "word12", each ended by a newline. That is one word more than the twelve
    // that are kept, so "word12" must be missing from the result.
    std::string thirteen;
    for (int index = 0; index < 13; ++index) {
        thirteen += "word" + std::to_string(index) + "\n";
    }
    // The legacy words are used only when no stored object exists. An object wins even if it has
    // no trackers member, as with {"workStart": 8}, while a stored array or string counts as
    // unreadable and lets the legacy words in. In the cleaning row, " Budget " is trimmed,
    // "budget" is a duplicate regardless of case and the blank line is skipped, which leaves two
    // names. A word of 61 characters is dropped whole, one of 60 is kept.
    const struct {
        const char* name;
        const char* state;
        std::optional<std::string> legacy;
        std::vector<std::string> trackerNames;
        std::int64_t workStart;
    } rows[] = {
        {"neither key", nullptr, std::nullopt, {}, 9},
        {"legacy words cleaned", nullptr, std::string(" Budget \nbudget\n\nRoadmap"), {"Budget", "Roadmap"}, 9},
        {"legacy 61 and 60 characters", nullptr, sixtyOne + "\n" + sixty, {sixty}, 9},
        {"legacy keeps the first twelve", nullptr, thirteen, {"word0", "word1", "word2", "word3", "word4", "word5", "word6", "word7", "word8", "word9", "word10", "word11"}, 9},
        {"stored state wins over legacy", R"({"hiddenQuotes": []})", std::string("Budget"), {}, 9},
        {"only workStart stored", R"({"workStart": 8})", std::string("Budget"), {}, 8},
        {"stored array", R"([1, 2])", std::string("Budget"), {"Budget"}, 9},
        {"stored text, not an object", R"("hiddenQuotes")", std::string("Budget"), {"Budget"}, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that a key written for one row cannot be read by the next.
        TemporaryFolder folder;
        const auto path = folder.path() / "defaults.json";
        auto defaults = std::make_shared<UserDefaults>(path);
        if (row.state != nullptr) {
            defaults->setData(ExploreUserStore::defaultsKey, row.state);
        }
        if (row.legacy) {
            defaults->setString(ExploreUserStore::legacyTrackersKey, *row.legacy);
        }
        const Date created = Date::fromReferenceSeconds(800000000);
        // The clock is passed in, so the creation date of migrated trackers is known. The lambda
        // holds created by reference, which is why created is declared before the store.
        ExploreUserStore store(defaults, [&] { return created; });
        const ExploreUserState& state = store.state();
        std::vector<std::string> names;
        for (std::size_t index = 0; index < state.trackers.size(); ++index) {
            const ExploreTracker& tracker = state.trackers[index];
            names.push_back(tracker.name);
            // A migrated word serves as both the tracker's name and its only term, with its letter
            // case unchanged.
            EXPECT_EQ(tracker.terms, std::vector<std::string>{tracker.name});
            // Colours are numbered after cleaning, so dropped words leave no gaps.
            EXPECT_EQ(tracker.colorIndex, static_cast<std::int64_t>(index));
            EXPECT_EQ(tracker.created, created);
            // The ids are generated, so only the length of a UUID in text form can be checked.
            EXPECT_EQ(tracker.id.size(), 36u);
            EXPECT_FALSE(tracker.lastViewed || tracker.notifySince);
        }
        EXPECT_EQ(names, row.trackerNames);
        EXPECT_EQ(state.workStart, row.workStart);
        EXPECT_EQ(state.workEnd, 18);
        EXPECT_TRUE(state.hiddenQuotes.empty() && state.reviewState.empty() && state.decisionStatus.empty());
    }
}

// Opening a store migrates the legacy words in memory only. Until something saves, each opening
// generates the trackers again, so their ids must not be relied on before the first save.
TEST(ExploreUserStore, AMigrationNotSavedIsMadeAgainWithNewIds) {
    TemporaryFolder folder;
    const auto path = folder.path() / "defaults.json";
    std::make_shared<UserDefaults>(path)->setString(ExploreUserStore::legacyTrackersKey, "Budget");
    const std::string firstId = ExploreUserStore(std::make_shared<UserDefaults>(path)).state().trackers.at(0).id;
    ExploreUserStore again(std::make_shared<UserDefaults>(path));
    EXPECT_NE(again.state().trackers.at(0).id, firstId);
    // Two stores have been opened by now, and neither has written the state key.
    EXPECT_FALSE(std::make_shared<UserDefaults>(path)->contains(ExploreUserStore::defaultsKey));

    again.save();
    // Equality covers the tracker ids, so this shows that the saved ids are read back and the
    // migration is not run again.
    EXPECT_EQ(ExploreUserStore(std::make_shared<UserDefaults>(path)).state(), again.state());
}

// The tracker "t2" lacks its creation date and "superseded" is not a known status. Each is dropped
// alone, and the trackers around "t2" keep their order.
TEST(ExploreUserStore, OneBadTrackerOrStatusSkipsOnlyThatElement) {
    TemporaryFolder folder;
    const auto path = folder.path() / "defaults.json";
    auto defaults = std::make_shared<UserDefaults>(path);
    defaults->setData(ExploreUserStore::defaultsKey, R"({
        "trackers": [
            {"id": "t1", "name": "Budget", "terms": ["budget"], "colorIndex": 0, "created": 800000000},
            {"id": "t2", "name": "Hiring", "terms": ["hiring"], "colorIndex": 1},
            {"id": "t3", "name": "Roadmap", "terms": ["roadmap"], "colorIndex": 2, "created": 800000000}],
        "decisionStatus": {"a": "revisit", "b": "superseded"}})");
    // Run on the state as first read and again after a save. The ASSERT leaves only this lambda
    // when it fails, which also requires the lambda to return void.
    const auto check = [](const ExploreUserState& state) {
        ASSERT_EQ(state.trackers.size(), 2u);
        EXPECT_EQ(state.trackers[0].id, "t1");
        EXPECT_EQ(state.trackers[1].id, "t3");
        EXPECT_EQ(state.decisionStatus,
                  (std::map<std::string, ExploreUserState::DecisionStatus>{
                      {"a", ExploreUserState::DecisionStatus::revisit}}));
    };
    ExploreUserStore store(defaults);
    check(store.state());
    // An unrelated edit forces the whole state to be written, so the second check sees what the
    // store made of the damaged input.
    store.update([](ExploreUserState& state) {
        // The pointer to member selects the set to change; an id that is not yet in it is added.
        ExploreUserStore::toggle(state, "q1", &ExploreUserState::hiddenQuotes);
    });
    ExploreUserStore reopened(std::make_shared<UserDefaults>(path));
    check(reopened.state());
    EXPECT_EQ(reopened.state().hiddenQuotes, std::set<std::string>{"q1"});
}

// An interval is accepted up to and including 180: the "good" entry sits on the limit, while
// 180.5, -1 and 1e308 are refused at reading. Letting such a value in would make later saves of
// the whole state fail, and unrelated edits would be lost with it.
TEST(ExploreUserStore, AReviewStateThatCouldNeverBeSavedIsSkipped) {
    // name | stored review state
    const struct {
        const char* name;
        const char* review;
    } rows[] = {
        {"interval 1e308", R"({"interval": 1e308, "due": 800000000, "retired": false, "reviews": 1})"},
        {"negative interval", R"({"interval": -1, "due": 800000000, "retired": false, "reviews": 1})"},
        {"interval above 180 days", R"({"interval": 180.5, "due": 800000000, "retired": false, "reviews": 1})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const auto path = folder.path() / "defaults.json";
        std::make_shared<UserDefaults>(path)->setData(
            ExploreUserStore::defaultsKey,
            std::string(R"({"reviewState": {"bad": )") + row.review +
                R"(, "good": {"interval": 180, "due": 800000000, "retired": false, "reviews": 1}}})");
        ExploreUserStore store(std::make_shared<UserDefaults>(path));
        EXPECT_EQ(store.state().reviewState.size(), 1u);
        EXPECT_TRUE(store.state().reviewState.contains("good"));
        // A null undo is allowed: the edit is applied and saved without a step being registered.
        store.update("Hide Quote", nullptr, [](ExploreUserState& state) {
            ExploreUserStore::toggle(state, "q1", &ExploreUserState::hiddenQuotes);
        });
        ExploreUserStore reopened(std::make_shared<UserDefaults>(path));
        EXPECT_EQ(reopened.state().hiddenQuotes, std::set<std::string>{"q1"}) << "the edit was saved";
    }
}

// A stored state that cannot be read in full is kept under its own key by
// the first save that replaces it, and the log names what was dropped; a
// state read in full keeps no copy. Columns: name, the stored value, the
// log line expected at reading (none: nothing logged), whether a copy is
// kept.
TEST(ExploreUserStore, WhatCouldNotBeReadIsLoggedAndKeptBesideTheNewState) {
    const struct {
        const char* name;
        const char* stored;
        // Null means that the log must stay empty, which is stricter than merely not finding a
        // line.
        const char* logged;
        bool kept;
    } rows[] = {
        {"not an object", R"([1,2])", "Explore state unreadable, starting over", true},
        {"a set that is an object", R"({"hiddenQuotes":{"q9":true},"hiddenPeople":["ann"]})",
         "Explore state: hiddenQuotes is object where an array belongs, dropped", true},
        {"a map that is an array", R"({"seriesNames":["Standup"]})",
         "Explore state: seriesNames is array where an object belongs, dropped", true},
        {"the tracker list that is a string", R"({"trackers":"Budget"})",
         "Explore state: trackers is string where an array belongs, dropped", true},
        {"one element skipped", R"({"hiddenPeople":["ann",7]})",
         "Explore state: hiddenPeople element 1 unreadable, skipped", true},
        {"read in full", R"({"hiddenPeople":["ann"]})", nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const auto path = folder.path() / "defaults.json";
        std::make_shared<UserDefaults>(path)->setData(ExploreUserStore::defaultsKey, row.stored);
        // Read back through UserDefaults, so the later comparison is with the value as the storage
        // returns it.
        const std::string original = *UserDefaults(path).data(ExploreUserStore::defaultsKey);

        // The stored state is read in the constructor, so the capture has to start before the
        // store is made and end right after it.
        testing::internal::CaptureStderr();
        ExploreUserStore store(std::make_shared<UserDefaults>(path));
        const std::string log = testing::internal::GetCapturedStderr();
        if (row.logged != nullptr) {
            EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
        EXPECT_FALSE(UserDefaults(path).contains(ExploreUserStore::unreadableKey)) << "nothing written on reading";

        // The first save is what triggers the copy: the old value is about to be replaced under
        // its own key.
        store.update([](ExploreUserState& state) {
            ExploreUserStore::toggle(state, "q1", &ExploreUserState::starredQuotes);
        });
        const UserDefaults reread(path);
        // A missing key gives nullopt, so one comparison covers both the kept copy and the row
        // without one.
        EXPECT_EQ(reread.data(ExploreUserStore::unreadableKey),
                  row.kept ? std::optional<std::string>(original) : std::nullopt);
        EXPECT_EQ(ExploreUserStore(std::make_shared<UserDefaults>(path)).state().starredQuotes,
                  std::set<std::string>{"q1"});

        // The copy is kept once: a later save leaves it as it is.
        std::make_shared<UserDefaults>(path)->setData(ExploreUserStore::unreadableKey, R"("looked at")");
        // The marker was written through another UserDefaults object, so this save must also leave
        // alone a key that changed in the file after the store was opened.
        store.update([](ExploreUserState& state) {
            ExploreUserStore::toggle(state, "q2", &ExploreUserState::starredQuotes);
        });
        EXPECT_EQ(UserDefaults(path).data(ExploreUserStore::unreadableKey), R"("looked at")");
    }
}

// Records the steps a store registers, as a window's undo history would.
struct RecordedSteps : ExploreUndo {
    struct Step {
        std::string name;
        std::function<void()> undo;
        std::function<void()> redo;
    };
    // In order of registration. The recorder owns the functions, so they can outlive the store
    // that made them.
    std::vector<Step> steps;
    // Only stores the two functions and runs neither, so the edit itself must already have been
    // applied by the store.
    void registerStep(const std::string& name, std::function<void()> undo, std::function<void()> redo) override {
        steps.push_back({name, std::move(undo), std::move(redo)});
    }
};

TEST(ExploreUserStore, AnEditIsOneNamedStepThatUndoesAndRedoesAndSaves) {
    TemporaryFolder folder;
    const auto path = folder.path() / "defaults.json";
    ExploreUserStore store(std::make_shared<UserDefaults>(path));
    // Opens a new store on each call, so the result comes from the file. This is how the test sees
    // that undo and redo save as well.
    const auto storedQuotes = [&] {
        return ExploreUserStore(std::make_shared<UserDefaults>(path)).state().hiddenQuotes;
    };
    int changes = 0;
    store.changed = [&] { ++changes; };
    RecordedSteps undo;
    store.update("Hide Quote", &undo,
                 [](ExploreUserState& state) { ExploreUserStore::toggle(state, "q1", &ExploreUserState::hiddenQuotes); });
    ASSERT_EQ(undo.steps.size(), 1u);
    EXPECT_EQ(undo.steps[0].name, "Hide Quote");
    EXPECT_EQ(storedQuotes(), std::set<std::string>{"q1"});

    undo.steps[0].undo();
    EXPECT_TRUE(store.state().hiddenQuotes.empty());
    EXPECT_TRUE(storedQuotes().empty());
    undo.steps[0].redo();
    EXPECT_EQ(storedQuotes(), std::set<std::string>{"q1"});
    // One call each for the edit, the undo and the redo.
    EXPECT_EQ(changes, 3);

    // "Show Hidden Quotes" with nothing hidden changes nothing.
    undo.steps[0].undo();
    store.update("Show Hidden Quotes", &undo, [](ExploreUserState& state) { state.hiddenQuotes.clear(); });
    // Although an undo object was passed, no step is added, so the user never meets an undo that
    // does nothing. The fourth change counted below is the undo just before this update.
    EXPECT_EQ(undo.steps.size(), 1u);
    EXPECT_EQ(changes, 4);

    // An undo keeps the mentions the notifier recorded meanwhile.
    store.update("Hide Quote", &undo,
                 [](ExploreUserState& state) { ExploreUserStore::toggle(state, "q2", &ExploreUserState::hiddenQuotes); });
    // This form of update takes no undo object and registers no step, so the last step is still
    // the one for "q2". Its undo must therefore not put back a snapshot of the whole state, or
    // "t1|m1" would vanish and its notification record with it.
    store.update([](ExploreUserState& state) { state.notifiedTrackerMentions.insert("t1|m1"); });
    undo.steps.back().undo();
    EXPECT_TRUE(store.state().hiddenQuotes.empty());
    EXPECT_EQ(store.state().notifiedTrackerMentions, std::set<std::string>{"t1|m1"});
}

// Registered steps can be called after their store is destroyed, so they must notice that it is
// gone before touching it. There is nothing to compare afterwards; the test passes by getting
// through both calls.
TEST(ExploreUserStore, AStepOutlivingItsStoreDoesNothing) {
    TemporaryFolder folder;
    RecordedSteps undo;
    {
        // The inner block ends the store's life while undo, declared outside, keeps the step.
        ExploreUserStore store(std::make_shared<UserDefaults>(folder.path() / "defaults.json"));
        store.update("Star Quote", &undo, [](ExploreUserState& state) {
            ExploreUserStore::toggle(state, "q1", &ExploreUserState::starredQuotes);
        });
    }
    ASSERT_EQ(undo.steps.size(), 1u);
    undo.steps[0].undo();
    undo.steps[0].redo();
}

TEST(ExploreUserStore, SavesChangesUnderItsKeyAndNotifiesOnlyOnAChange) {
    TemporaryFolder folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    ExploreUserStore store(defaults);
    // With neither key present, reading gives the same state as default construction.
    EXPECT_EQ(store.state(), ExploreUserState());

    int changes = 0;
    store.changed = [&] { ++changes; };
    store.update([](ExploreUserState& state) { state.notifiedTrackerMentions.insert("t1|m1"); });
    // Inserting an element that is already there leaves the set equal, so the store has to compare
    // the state before and after and cannot take the call itself as a change.
    store.update([](ExploreUserState& state) { state.notifiedTrackerMentions.insert("t1|m1"); });
    // Replacing the whole state goes by the same comparison, so an equal state does not notify
    // either.
    store.setState(store.state());
    EXPECT_EQ(changes, 1) << "an update that changes nothing is no change";

    ExploreUserStore reopened(std::make_shared<UserDefaults>(folder.path() / "defaults.json"));
    EXPECT_EQ(reopened.state().notifiedTrackerMentions, std::set<std::string>{"t1|m1"});
}

// All four members are required and must have the right type, since a guessed default would give a
// wrong schedule; extra members are ignored. The store relies on the DecodingError thrown here to
// skip one entry.
TEST(ExploreReviewState, ReadsStrictlyAndWritesDueAsSecondsSince2001) {
    // 18.75 and the half second have exact binary values, so the comparisons below need no
    // tolerance.
    const ExploreReviewState state{18.75, Date::fromReferenceSeconds(800000000.5), false, 3};
    const nlohmann::json written = state.toJSON();
    EXPECT_EQ(written, json::parse(R"({"interval": 18.75, "due": 800000000.5, "retired": false, "reviews": 3})"));
    EXPECT_EQ(ExploreReviewState::fromJSON(written), state);
    // A whole number is accepted for the interval, and the reference date itself, 0, is a valid
    // due date.
    EXPECT_EQ(ExploreReviewState::fromJSON(
                  json::parse(R"({"interval": 3, "due": 0, "retired": true, "reviews": 1, "extra": [1]})")),
              (ExploreReviewState{3, Date::fromReferenceSeconds(0), true, 1}));

    // name | stored text
    const struct {
        const char* name;
        const char* text;
    } refused[] = {
        {"reviews missing", R"({"interval": 3, "due": 0, "retired": false})"},
        {"interval missing", R"({"due": 0, "retired": false, "reviews": 1})"},
        {"due as a date text", R"({"interval": 3, "due": "2026-05-15T12:00:00Z", "retired": false, "reviews": 1})"},
        {"retired as a number", R"({"interval": 3, "due": 0, "retired": 0, "reviews": 1})"},
        {"reviews with a fraction", R"({"interval": 3, "due": 0, "retired": false, "reviews": 1.5})"},
        {"an array", R"([3, 0, false, 1])"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(ExploreReviewState::fromJSON(json::parse(row.text)), json::DecodingError);
    }
    // JSON has no form for NaN or infinity. Throwing while encoding keeps such a value from ending
    // up in the file as something that cannot be read back.
    EXPECT_THROW((ExploreReviewState{std::nan(""), Date{0}, false, 0}.toJSON()), json::EncodingError);
    EXPECT_THROW((ExploreReviewState{3, Date{INFINITY}, false, 0}.toJSON()), json::EncodingError);
}

// The question entry lacks "reviews" and is refused by the strict decoder; the two entries around
// it must survive both the reading and the next save.
TEST(ExploreUserStore, OneUnreadableReviewStateKeepsTheOthers) {
    TemporaryFolder folder;
    const auto path = folder.path() / "defaults.json";
    auto defaults = std::make_shared<UserDefaults>(path);
    defaults->setData(ExploreUserStore::defaultsKey, R"({
        "reviewState": {
            "moment:M/k1": {"interval": 7.5, "due": 800000000, "retired": false, "reviews": 1},
            "question:Q@0#1transcript": {"interval": 3, "due": 800000000, "retired": false},
            "action:M/a1": {"interval": 3, "due": 800003600, "retired": true, "reviews": 2}
        },
        "hiddenPeople": ["ann"]})");
    ExploreUserStore store(defaults);
    const std::map<std::string, ExploreReviewState> kept = {
        {"moment:M/k1", {7.5, Date::fromReferenceSeconds(800000000), false, 1}},
        {"action:M/a1", {3, Date::fromReferenceSeconds(800003600), true, 2}},
    };
    EXPECT_EQ(store.state().reviewState, kept);

    // Any later change saves the whole state: the readable entries stay.
    store.update([](ExploreUserState& state) { state.workStart = 8; });
    ExploreUserStore reopened(std::make_shared<UserDefaults>(path));
    EXPECT_EQ(reopened.state().reviewState, kept);
    EXPECT_EQ(reopened.state().workStart, 8);
    EXPECT_EQ(reopened.state().hiddenPeople, std::set<std::string>{"ann"});

    // A state that cannot be written leaves the stored one as it was.
    reopened.update([](ExploreUserState& state) {
        // NaN makes encoding fail during the save. The update is called without expecting an
        // exception, so the failure must stay inside the store, and nothing may be written before
        // encoding has succeeded.
        state.reviewState["moment:M/k2"] = {std::nan(""), Date{0}, false, 0};
    });
    EXPECT_EQ(ExploreUserStore(std::make_shared<UserDefaults>(path)).state().reviewState, kept);
}

// The text holds 16 of the 18 members; the trackers and the notified mentions are left out and
// come back empty. The work hours 7 and 20 differ from the defaults 9 and 18, so a member that was
// silently not read would show.
TEST(ExploreUserState, EveryBoardsMemberRoundTrips) {
    const auto stored = json::parse(R"({
        "hiddenPeople": ["ann"], "pinnedTopics": ["budget"], "hiddenTopics": ["misc"],
        "seriesNames": {"s1": "Standup"}, "hiddenSeries": ["s2"], "resolvedQuestions": ["q1"],
        "decisionStatus": {"d1": "reversed"}, "hiddenDecisions": ["d2"], "glossaryDefinitions": {"api": "An interface"},
        "hiddenTerms": ["foo"], "kindOverrides": {"api": "acronym"}, "starredQuotes": ["x"], "hiddenQuotes": ["y"],
        "reviewState": {"moment:M/k1": {"interval": 7.5, "due": 800000000, "retired": false, "reviews": 1}},
        "workStart": 7, "workEnd": 20})");
    const ExploreUserState state = ExploreUserState::fromJSON(stored);
    ASSERT_EQ(state.reviewState.size(), 1u);
    EXPECT_EQ(state.kindOverrides.at("api"), ExploreEntityKind::acronym);
    const nlohmann::json written = state.toJSON();
    EXPECT_EQ(written.size(), 18u);
    // Goes by the stored names, so a member added to the text above is checked without further
    // code. Using at() makes a missing name an exception, whereas operator[] on a const object
    // requires the key to exist.
    for (const auto& [name, value] : stored.items()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(written.at(name), value);
    }
    EXPECT_EQ(ExploreUserState::fromJSON(written), state);
}

} // namespace
} // namespace mirvak
