// The keyword-trackers board and its editor as plain rules: what the board
// shows for its stored trackers and reports, how it changes the user state,
// and what the editor makes of typed words, chips and proposals.
#include "Mirvak/explore-views/ExploreTrackerEditorRules.h"
#include "Mirvak/explore-views/ExploreTrackersRules.h"

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/KeywordVocabulary.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Board = ExploreTrackersRules;
using Editor = ExploreTrackerEditorRules;

// Colour index 0, creation at Date{1000}, no visit and no notifying date are fixed here, so cases
// differ only in what they pass. The last-visit case depends on the 1000.
ExploreTracker tracker(const std::string& id, const std::string& name = {},
                       const std::vector<std::string>& terms = {}) {
    return ExploreTracker(id, name, terms, 0, Date{1000}, std::nullopt, std::nullopt);
}

// The meeting ids and the weekly counts are set independently: a report may name meetings and
// still have twelve zero weeks. Pair cases use only the ids, week cases only the counts. Each
// meeting gets the same date and a title made from its id.
ExploreTrackerReport reportOf(const ExploreTracker& of, const std::vector<std::string>& meetingIDs,
                              std::vector<std::int64_t> weekly = std::vector<std::int64_t>(12, 0)) {
    ExploreTrackerReport report;
    report.tracker = of;
    report.weekly = std::move(weekly);
    for (const std::string& id : meetingIDs) {
        report.meetings.push_back({id, "Meeting " + id, Date{2000}, nullptr, {}});
    }
    return report;
}

// The palette has eight slots and the index may be any signed number. C++ division truncates
// toward zero, so -3 leaves remainder -3, whose magnitude picks slot 3; a wrapping modulo would
// pick 5 instead. In the same way 10 gives 2 and 16 gives 0.
TEST(ExploreTrackersRulesTest, TrackerColoursFollowTheSignedRemainderAndTheThemesRotation) {
    const Theme plain;
    const Theme sunset{Theme::Selection::sunset, Theme::Scheme::light, false};
    // colour index | expected palette index of the plain theme
    const struct {
        std::int64_t colorIndex;
        std::int64_t slot;
    } cases[] = {{0, 0}, {2, 2}, {10, 2}, {-2, 2}, {-3, 3}, {7, 7}, {16, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.colorIndex);
        EXPECT_EQ(Board::trackerColor(row.colorIndex, plain), plain.paletteColor(row.slot));
    }
    // The sunset theme turns swatch 0 into the plain theme's slot 2.
    EXPECT_EQ(Board::trackerColor(0, sunset), plain.paletteColor(2));
    // The ring sits on the remainder: index 10 rings swatch 2 (the third).
    EXPECT_TRUE(Board::swatchChosen(2, 10));
    EXPECT_FALSE(Board::swatchChosen(0, 10));
    // The ring compares the signed remainder itself, without taking its magnitude: -3 stays -3 and
    // matches no swatch, although a tracker with that index is drawn in the colour of slot 3.
    EXPECT_FALSE(Board::swatchChosen(3, -3));
}

TEST(ExploreTrackersRulesTest, CountTexts) {
    // The locale is passed in so the grouping comma in 1,204 does not depend on the machine
    // running the test.
    EXPECT_EQ(Board::mentionsText(1204, "en_US"), "1,204 mentions");
    EXPECT_EQ(Board::mentionsText(1, "en_US"), "1 mention");
    // Only exactly one takes the singular; zero reads as a plural.
    EXPECT_EQ(Board::mentionsText(0, "en_US"), "0 mentions");
    EXPECT_EQ(Board::meetingsText(1, "en_US"), "1 meeting");
    EXPECT_EQ(Board::meetingsText(2, "en_US"), "2 meetings");
    EXPECT_EQ(Board::newBadgeText(3), "3 new");
}

// The limit is 24 stored trackers, so the 24th can still be added when 23 exist. The 25 shows that
// a state already over the limit is refused too, which a test for equality with 24 would miss.
TEST(ExploreTrackersRulesTest, NewTrackerIsOfferedBelowTheMaximum) {
    EXPECT_TRUE(Board::canAddTracker(0));
    EXPECT_TRUE(Board::canAddTracker(23));
    EXPECT_FALSE(Board::canAddTracker(24));
    EXPECT_FALSE(Board::canAddTracker(25));
}

// The checks have an order: an empty stored list wins over any selection or report, then a missing
// selection or "overview" gives the overview, and only then is a report looked up by the selected
// id. Stored trackers therefore decide what exists, while reports may lag behind them.
TEST(ExploreTrackersRulesTest, DetailFollowsStoredTrackersSelectionAndReports) {
    const ExploreTracker a = tracker("A", "Alpha");
    // Holds a report for A alone, so a stored B has nothing to show yet and lands on progress.
    const std::vector<ExploreTrackerReport> oldReports{reportOf(a, {})};
    // stored | selection | reports | detail
    const struct {
        const char* name;
        std::vector<ExploreTracker> stored;
        std::optional<std::string> selection;
        std::vector<ExploreTrackerReport> reports;
        Board::Detail detail;
    } cases[] = {
        {"no tracker, even with old reports", {}, "A", oldReports, Board::Detail::emptyState},
        {"no selection", {a}, std::nullopt, oldReports, Board::Detail::overview},
        {"overview", {a}, "overview", oldReports, Board::Detail::overview},
        {"a reported tracker", {a}, "A", oldReports, Board::Detail::tracker},
        {"a saved tracker before its report", {a, tracker("B")}, "B", oldReports, Board::Detail::progress},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts as null for each row, so the check below proves that the out pointer is filled in
        // for the tracker detail and stays null for the other three.
        const ExploreTrackerReport* report = nullptr;
        EXPECT_EQ(Board::detail(row.stored, row.selection, row.reports, &report), row.detail);
        EXPECT_EQ(report != nullptr, row.detail == Board::Detail::tracker);
    }
}

TEST(ExploreTrackersRulesTest, ContextMenuOnlyOnStoredTrackers) {
    const std::vector<ExploreTracker> stored{tracker("A"), tracker("B")};
    // Compares addresses: the result points into the caller's vector, not at a copy, so it is good
    // only while that vector is alive and unchanged.
    EXPECT_EQ(Board::menuTarget(stored, "B"), &stored[1]);
    // "overview" is a valid selection but not a tracker id, so it gets no menu, the same as no
    // selection or an id that is no longer stored.
    EXPECT_EQ(Board::menuTarget(stored, "overview"), nullptr);
    EXPECT_EQ(Board::menuTarget(stored, std::nullopt), nullptr);
    EXPECT_EQ(Board::menuTarget(stored, "gone"), nullptr);
}

TEST(ExploreTrackersRulesTest, TopicMenuListsAtMostTwelve) {
    std::vector<ExploreTopic> topics(15);
    for (std::size_t i = 0; i < topics.size(); ++i) {
        topics[i].title = "topic " + std::to_string(i);
    }
    // The choices are pointers to the first twelve topics in their given order, so the topics
    // vector has to outlive them.
    const auto choices = Board::topicChoices(topics);
    ASSERT_EQ(choices.size(), 12U);
    EXPECT_EQ(choices.front()->title, "topic 0");
    EXPECT_EQ(choices.back()->title, "topic 11");
    EXPECT_TRUE(Board::topicChoices({}).empty());
}

TEST(ExploreTrackersRulesTest, TogetherPairsCountDistinctSharedMeetings) {
    const std::vector<ExploreTrackerReport> reports{
        reportOf(tracker("A", "Alpha"), {"m1", "m2"}),
        reportOf(tracker("B", "Beta"), {"m1"}),
        reportOf(tracker("C", "Gamma"), {"m1", "m2", "m3"}),
        reportOf(tracker("D", "Delta"), {"m9"}),
    };
    // Alpha and Gamma share m1 and m2, which puts them first; the two pairs sharing only m1 follow
    // in the order of the reports. Delta's m9 occurs nowhere else, so Delta forms no pair at all
    // instead of pairs with a count of 0.
    const std::vector<Board::Pair> expected{
        {"Alpha + Gamma", 2},
        {"Alpha + Beta", 1},
        {"Beta + Gamma", 1},
    };
    EXPECT_EQ(Board::togetherPairs(reports), expected);
    EXPECT_EQ(Board::togetherPairs({reports[0], reports[3]}), std::vector<Board::Pair>{});
    EXPECT_EQ(Board::togetherPairs({reports[0], reports[1]}), (std::vector<Board::Pair>{{"Alpha + Beta", 1}}));
}

// The age of a week is the week count minus 1 minus the index: index 1 of 12 is 10 weeks back, and
// index 11 is the current week. Some axis positions are left blank, such as 0 and 10, while the
// legend has a name for each of these weeks.
TEST(ExploreTrackersRulesTest, WeekLabelsAndNames) {
    // index | axis label | legend name, over 12 weeks
    const struct {
        std::int64_t index;
        const char* axis;
        const char* name;
    } cases[] = {
        {0, "", "11 weeks ago"},
        {1, "\u221210w", "10 weeks ago"},
        {9, "\u22122w", "2 weeks ago"},
        {10, "", "1 weeks ago"},
        {11, "This wk", "This week"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Board::axisLabel(row.index, 12), row.axis);
        EXPECT_EQ(Board::weekName(row.index, 12), row.name);
    }
    // Without reports there is no weekly list to measure, so the chart falls back to 12 weeks;
    // otherwise the length of the report's list decides, as with the three weeks below.
    EXPECT_EQ(Board::weeks({}), 12);
    const ExploreTrackerReport short3 = reportOf(tracker("A"), {}, {4, 5, 6});
    EXPECT_EQ(Board::weeks({short3}), 3);
    EXPECT_EQ(Board::weekCount(short3, 2), 6);
    // An index outside the report's list, past the end or negative, counts as 0 and is never used
    // to read the list.
    EXPECT_EQ(Board::weekCount(short3, 3), 0);
    EXPECT_EQ(Board::weekCount(short3, -1), 0);
}

// Twelve points have eleven gaps, so over 110 pixels a week lies every 10 and both edges are
// points. At 104 the position is 10.4, nearest to week 10; twelve equal cells would have given 11.
// Positions outside the plot, or a chart of no weeks, have no week.
TEST(ExploreTrackersRulesTest, PointerMapsToTheNearestWeek) {
    EXPECT_EQ(Board::weekAt(0, 0, 110, 12), 0);
    EXPECT_EQ(Board::weekAt(104, 0, 110, 12), 9 + 1);
    EXPECT_EQ(Board::weekAt(110, 0, 110, 12), 11);
    EXPECT_EQ(Board::weekAt(-1, 0, 110, 12), std::nullopt);
    EXPECT_EQ(Board::weekAt(111, 0, 110, 12), std::nullopt);
    EXPECT_EQ(Board::weekAt(50, 0, 110, 0), std::nullopt);
}

// The key stands for the inputs of a computation, so it must change with each field the reports
// depend on and stay equal otherwise. The creation date is left out just like the last visit:
// opening a tracker must not make its reports look outdated.
TEST(ExploreTrackersRulesTest, ComputationKeyIgnoresVisitsOnly) {
    const ExploreTracker base = ExploreTracker("A", "Alpha", {"price"}, 1, Date{100}, std::nullopt, std::nullopt);
    const std::string key = Board::computationKey(Date{5}, {base});
    // change | whether the key changes
    const struct {
        const char* name;
        void (*change)(ExploreTracker&);
        bool changes;
    } cases[] = {
        {"visit", [](ExploreTracker& t) { t.lastViewed = Date{200}; }, false},
        {"created", [](ExploreTracker& t) { t.created = Date{300}; }, false},
        {"name", [](ExploreTracker& t) { t.name = "Beta"; }, true},
        {"terms", [](ExploreTracker& t) { t.terms.push_back("prices"); }, true},
        {"colour", [](ExploreTracker& t) { t.colorIndex = 2; }, true},
        {"notifies", [](ExploreTracker& t) { t.notifySince = Date{400}; }, true},
        {"id", [](ExploreTracker& t) { t.id = "B"; }, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row keeps one row's change from leaking into the next comparison.
        ExploreTracker changed = base;
        row.change(changed);
        EXPECT_EQ(Board::computationKey(Date{5}, {changed}) != key, row.changes);
    }
    // The leading date is part of the key, so the same trackers with another date count as a new
    // computation. The order of the trackers matters as well.
    EXPECT_NE(Board::computationKey(Date{6}, {base}), key);
    const ExploreTracker other = tracker("B", "Beta");
    EXPECT_NE(Board::computationKey(Date{5}, {base, other}), Board::computationKey(Date{5}, {other, base}));
    // A word moving into the name does not give the same key.
    EXPECT_NE(Board::computationKey(Date{5}, {ExploreTracker("A", "ab", {"c"}, 0, Date{}, {}, {})}),
              Board::computationKey(Date{5}, {ExploreTracker("A", "a", {"bc"}, 0, Date{}, {}, {})}));
}

// Trackers are matched by id: saving a known id replaces the entry where it stands, and an unknown
// id is appended. The action name follows the same lookup, so it has to be asked for before the
// save, while the new tracker is still absent from the list.
TEST(ExploreTrackersRulesTest, SaveRemoveAndMarkChangeTheStateInPlace) {
    ExploreUserState state;
    state.trackers = {tracker("A", "Alpha"), tracker("B", "Beta"), tracker("C", "Gamma")};
    const ExploreTracker fresh = Board::newTracker("N", 3, Date{50});
    EXPECT_EQ(fresh.name, "");
    EXPECT_TRUE(fresh.terms.empty());
    EXPECT_EQ(fresh.colorIndex, 3);
    EXPECT_EQ(fresh.created, Date{50});
    EXPECT_EQ(Board::saveActionName(state.trackers, fresh), "New Tracker");
    EXPECT_EQ(Board::saveActionName(state.trackers, state.trackers[1]), "Edit Tracker");

    ExploreTracker renamed = state.trackers[1];
    renamed.name = "Bravo";
    Board::save(state, renamed);
    Board::save(state, fresh);
    ASSERT_EQ(state.trackers.size(), 4U);
    EXPECT_EQ(state.trackers[1].name, "Bravo");
    EXPECT_EQ(state.trackers[3].id, "N");

    // Removal closes the gap and keeps the order, which moves C from index 2 to 1; the visit check
    // below reads it there.
    Board::remove(state, "B");
    ASSERT_EQ(state.trackers.size(), 3U);
    EXPECT_EQ(state.trackers[0].id, "A");
    EXPECT_EQ(state.trackers[1].id, "C");
    EXPECT_EQ(state.trackers[2].id, "N");

    EXPECT_TRUE(Board::markViewed(state, "C", Date{77}));
    EXPECT_EQ(state.trackers[1].lastViewed, Date{77});
    // A full copy, so the comparison covers the whole state: marking an unknown id reports false
    // and changes nothing.
    const ExploreUserState before = state;
    EXPECT_FALSE(Board::markViewed(state, "gone", Date{88}));
    EXPECT_EQ(state, before);
}

// A tracker never opened counts as visited when it was created, here the helper's Date{1000}, so
// there is always a date to compare against.
TEST(ExploreTrackersRulesTest, LastVisitIsTheViewOrTheCreation) {
    ExploreTracker t = tracker("A");
    EXPECT_EQ(Board::lastVisit(t), Date{1000});
    t.lastViewed = Date{1500};
    EXPECT_EQ(Board::lastVisit(t), Date{1500});
}

// An empty name is filled from the whole draft, capitalised word by word, before it matters
// whether any word is kept; that is why ",," becomes a name. Words are split at commas and trimmed
// but keep their case. Repeats are found ignoring case and accents, and a word is dropped beyond
// 12 words or 60 characters. A draft of spaces alone returns early and changes nothing.
TEST(ExploreTrackerEditorRulesTest, TypedWordsChipsAndNames) {
    const std::string sixty(60, 'a');
    const std::string sixtyOne(61, 'b');
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back("word" + std::to_string(i));
    }
    // start name | start words | draft | name after | words after | draft after
    const struct {
        const char* name;
        std::string startName;
        std::vector<std::string> startTerms;
        std::string draft;
        std::string nameAfter;
        std::vector<std::string> termsAfter;
        std::string draftAfter;
    } cases[] = {
        {"three words and a capitalised name",
         "",
         {},
         "price, Prices, preço",
         "Price, Prices, Preço",
         {"price", "Prices", "preço"},
         ""},
        {"upper case repeat", "Pricing", {"price"}, "PRICE", "Pricing", {"price"}, ""},
        {"accented repeat", "Pricing", {"price"}, "príce", "Pricing", {"price"}, ""},
        {"a thirteenth word", "Many", twelve, "another", "Many", twelve, ""},
        {"61 characters dropped", "Long", {}, sixtyOne, "Long", {}, ""},
        {"60 characters kept", "Long", {}, sixty, "Long", {sixty}, ""},
        {"spaces only", "", {}, "   ", "", {}, "   "},
        {"only commas empty the field", "", {}, ",,", ",,", {}, ""},
        {"a name of spaces is not empty", "   ", {}, "budget", "   ", {"budget"}, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ExploreTracker t = tracker("T", row.startName, {});
        t.terms = row.startTerms;
        // The draft is changed in place, as the editor's field would be, so each row needs its own
        // copy. It is emptied even when every word in it was dropped.
        std::string draft = row.draft;
        Editor::addTyped(t, draft);
        EXPECT_EQ(t.name, row.nameAfter);
        EXPECT_EQ(t.terms, row.termsAfter);
        EXPECT_EQ(draft, row.draftAfter);
    }
}

TEST(ExploreTrackerEditorRulesTest, RemovingAChipComparesExactly) {
    ExploreTracker t = tracker("T");
    // Set directly, because adding these as typed words would fold them into one. Removal matches
    // the exact spelling and takes out both copies of "Price", leaving "price".
    t.terms = {"Price", "price", "Price"};
    Editor::removeWord(t, "Price");
    EXPECT_EQ(t.terms, std::vector<std::string>{"price"});
}

// Confirming first adds the pending draft, then settles the name: a name that is blank after
// trimming becomes the first word, unchanged ("tax", not "Tax"), or "Tracker" if there are no
// words. "Budget" is capitalised because adding the draft already filled the empty name. A name
// with text keeps its padding.
TEST(ExploreTrackerEditorRulesTest, ConfirmNamesAndEnabling) {
    // start name | words | draft | confirm enabled | saved name | saved words
    const struct {
        const char* name;
        std::string startName;
        std::vector<std::string> terms;
        std::string draft;
        bool enabled;
        std::string savedName;
        std::vector<std::string> savedTerms;
    } cases[] = {
        {"empty name and a typed word", "", {}, "budget", true, "Budget", {"budget"}},
        {"a name of spaces takes the first word", "   ", {"tax", "vat"}, "", true, "tax", {"tax", "vat"}},
        {"a padded name is kept", " Roadmap ", {"roadmap"}, "", true, " Roadmap ", {"roadmap"}},
        {"no words and a blank draft", "", {}, " \t ", false, "Tracker", {}},
        {"a dropped over-long word saves without words", "", {}, std::string(61, 'x'), true, ExploreTrackerEditorRules::capitalized(std::string(61, 'x')), {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ExploreTracker t = tracker("T", row.startName);
        t.terms = row.terms;
        // Enabled by an existing word or by a draft that is not blank. Length is not looked at
        // here, so 61 characters enable the button although the word is then dropped.
        EXPECT_EQ(Editor::canConfirm(t, row.draft), row.enabled);
        const ExploreTracker saved = Editor::confirmed(t, row.draft);
        EXPECT_EQ(saved.name, row.savedName);
        EXPECT_EQ(saved.terms, row.savedTerms);
        // Id and creation date carry over, so saving the result replaces the stored tracker
        // instead of appending a second one.
        EXPECT_EQ(saved.id, "T");
        EXPECT_EQ(saved.created, t.created);
    }
}

TEST(ExploreTrackerEditorRulesTest, SuggestionsPerWordAndInAll) {
    // The fake answers ten candidates for every word, prefixed by the word,
    // and records what it was asked to exclude.
    std::vector<std::vector<std::string>> exclusions;
    const Editor::Suggest ten = [&](const std::string& word, const std::vector<std::string>& excluding) {
        exclusions.push_back(excluding);
        std::vector<Editor::Suggestion> result;
        for (int i = 0; i < 10; ++i) {
            result.push_back({word + std::to_string(i), 10 - i});
        }
        // The function asked for candidates applies the limit per word itself, so the fake cuts
        // its ten down to six.
        result.resize(static_cast<std::size_t>(Editor::suggestionsPerWord));
        return result;
    };
    const auto one = Editor::suggestions({"price"}, ten);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->size(), 6U);
    exclusions.clear();
    const auto three = Editor::suggestions({"price", "budget", "roadmap"}, ten);
    ASSERT_TRUE(three.has_value());
    // "price" supplies six, "budget" fills the remaining two places up to the total of eight, so
    // index 6 is budget0. The third word is still asked, as the three recorded calls show, but
    // nothing of it fits.
    ASSERT_EQ(three->size(), 8U);
    EXPECT_EQ((*three)[6].term, "budget0");
    ASSERT_EQ(exclusions.size(), 3U);
    // Each call excludes the tracker's own words followed by what earlier words already proposed:
    // 3 words plus 6 suggestions for "price", with price0 right behind the words at index 3. This
    // keeps a term from being proposed twice.
    EXPECT_EQ(exclusions[1].size(), 3U + 6U);
    EXPECT_EQ(exclusions[1][3], "price0");

    std::stop_source stop;
    stop.request_stop();
    // A stopped run gives no value, which differs from an empty list: the caller can tell an
    // abandoned search from one that found nothing.
    EXPECT_EQ(Editor::suggestions({"price"}, ten, stop.get_token()), std::nullopt);
    EXPECT_EQ(Editor::suggestionTitle({"prices", 3}), "prices (3)");
}

TEST(ExploreTrackerEditorRulesTest, SuggestionsFromACorpusAreFoldedAndExcludedOnceAdded) {
    ExploreMeeting fields;
    fields.id = "m1";
    fields.title = "Planning";
    fields.startedAt = Date{1000};
    fields.duration = 60;
    fields.utterances.push_back({"u1", "mic", 0, 5, "Pricing and prices, the Pricing plan", "Ann", false});
    fields.utterances.push_back({"u2", "mic", 5, 9, "tax and the price list", "Bo", false});
    const ExploreCorpus corpus = ExploreCorpus::of({ExploreMeeting::make(std::move(fields), ExploreFeatures{})}, {});
    const KeywordVocabulary vocabulary(corpus);

    const auto found = Editor::suggestions({"price"}, vocabulary);
    ASSERT_TRUE(found.has_value());
    // Counts are occurrences, not utterances: "Pricing" is said twice in u1 and so ranks before
    // "prices". Terms come back in lower case, and "price" is not proposed since the tracker
    // already has it.
    const std::vector<Editor::Suggestion> expected{{"pricing", 2}, {"prices", 1}};
    EXPECT_EQ(*found, expected);
    EXPECT_EQ(Editor::suggestions({"tax", "price list"}, vocabulary), std::vector<Editor::Suggestion>{});

    ExploreTracker t = tracker("T", "Price", {"price"});
    Editor::addSuggestion(t, "pricing");
    EXPECT_EQ(t.terms, (std::vector<std::string>{"price", "pricing"}));
    // An accepted suggestion passes the same case-blind repeat check as a typed word, so this
    // changes nothing.
    Editor::addSuggestion(t, "PRICING");
    EXPECT_EQ(t.terms, (std::vector<std::string>{"price", "pricing"}));
    const auto next = Editor::suggestions(t.terms, vocabulary);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, std::vector<Editor::Suggestion>{(Editor::Suggestion{"prices", 1})});
}

TEST(ExploreTrackerEditorRulesTest, TrackingATopicAppendsACapitalisedTracker) {
    ExploreUserState state;
    state.trackers = {tracker("A")};
    ExploreTopic topic;
    topic.title = "  road map ";
    // The name keeps the title's outer spaces and gets capitals, while the word to search for is
    // trimmed and stays in lower case. With one tracker already stored the new one takes colour
    // index 1, and it starts unvisited and without notifications.
    state.trackTopic(topic, "N", Date{9});
    ASSERT_EQ(state.trackers.size(), 2U);
    const ExploreTracker& made = state.trackers[1];
    EXPECT_EQ(made.name, "  Road Map ");
    EXPECT_EQ(made.terms, std::vector<std::string>{"road map"});
    EXPECT_EQ(made.colorIndex, 1);
    EXPECT_EQ(made.created, Date{9});
    EXPECT_FALSE(made.lastViewed.has_value());
    EXPECT_FALSE(made.notifies());
}

} // namespace
} // namespace mirvak
