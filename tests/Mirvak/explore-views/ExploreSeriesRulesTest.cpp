// The Series page's rules as plain functions: which series the list keeps
// under the search, the hidden series and the Explore names; the renames,
// hides and "Show Hidden Series" with their undo steps and saves; the texts
// of the rows, the status badges, the figures and the checklist; and the
// length chart's picked date.

#include "Mirvak/explore-views/ExploreSeriesRules.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/TemporaryFolder.h"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <filesystem>

namespace mirvak::test {
namespace {

using Rules = ExploreSeriesRules;

// Seconds in a day. Dates in these tests are plain seconds since 1970, so a whole number of days
// added to one keeps the same UTC clock time.
constexpr double day = 86'400;
constexpr double march3 = 1740996000; // 2025-03-03 10:00 UTC, a Monday

// Builds a series whose meetings start on March 3, 2025 and follow oldest first, `gapDays` apart.
// With a gap of 30 and a count of 2 they fall on March 3 and April 2. The cadence is only a label
// here, so the gap has to be passed to match it. Status, trend and carry-over stay at their
// defaults, and the tests that need them set them on the result.
ExploreSeries seriesOf(const std::string& key, const std::string& name, ExploreSeries::Cadence cadence, int count,
                       double gapDays = 7) {
    ExploreSeries series;
    series.key = key;
    series.name = name;
    series.cadence = cadence;
    for (int index = 0; index < count; ++index) {
        ExploreSeries::Occurrence occurrence;
        // The position makes the ID unique within a series and predictable, for example "weekly
        // sync-0". The sequence check at the end of the file spells these IDs out.
        occurrence.meetingID = key + "-" + std::to_string(index);
        occurrence.title = name;
        occurrence.startedAt = Date{march3 + index * gapDays * day};
        occurrence.duration = 1800;
        series.occurrences.push_back(occurrence);
    }
    // 1800 seconds is what the "Typical length" tile shows as "30 min".
    series.typicalDuration = 1800;
    return series;
}

// Makes an open item for the carry-over list. Every item shares one meeting ID and title, so only
// kind, text and date tell them apart. The date is what a checklist line prints in parentheses
// after the text.
ExploreSeries::Item itemOf(ExploreSeries::Item::Kind kind, const std::string& text, double startedAt) {
    ExploreSeries::Item item;
    item.kind = kind;
    item.moment.meetingID = "m";
    item.moment.meetingTitle = "Weekly sync";
    item.moment.meetingStartedAt = Date{startedAt};
    item.moment.text = text;
    return item;
}

// Texts in US English, whatever the machine's locale.
class ExploreSeriesRulesTest : public testing::Test {
protected:
    // By the time this body runs, the member initializers have already stored the old default
    // locale in `previous`, so replacing it here loses nothing.
    ExploreSeriesRulesTest() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // The ICU default locale belongs to the whole process, so it is put back after each test.
    // Otherwise tests that run later in the same program would format their texts in US English
    // too.
    ~ExploreSeriesRulesTest() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous, status);
    }

    // Reduces the filtered list to its keys in the order given, so that comparing with an expected
    // vector checks the order as well as the selection.
    std::vector<std::string> keys(const std::vector<const ExploreSeries*>& series) {
        std::vector<std::string> result;
        for (const ExploreSeries* each : series) {
            result.push_back(each->key);
        }
        return result;
    }

    // Must be an initializer and not an assignment in the constructor body placed after
    // `setDefault`, which would then store "en_US" as the locale to go back to.
    icu::Locale previous = icu::Locale::getDefault();
    // The declaration order of the members matters from here on: `settings` is built from the
    // folder's path, `user` from `settings`, and `undo` from the address of `stack`. Destruction
    // runs in reverse, so the undo steps are gone before the store they change, and the folder
    // goes last.
    TemporaryFolder folder;
    std::filesystem::path settings = folder.path() / "defaults.json";
    // The store works on a defaults file inside the temporary folder, so each test starts with no
    // renames and no hidden series and leaves the user's own settings alone.
    ExploreUserStore user{std::make_shared<UserDefaults>(settings)};
    QUndoStack stack;
    ExploreUndoStack undo{&stack};
    // The order here is the order the list tests expect back. Two series are weekly but only one
    // has "weekly" in its name, which lets a search for that word show that the cadence plays no
    // part.
    std::vector<ExploreSeries> all{
        seriesOf("weekly sync", "Weekly sync", ExploreSeries::Cadence::weekly, 6),
        seriesOf("design review", "Design review", ExploreSeries::Cadence::weekly, 3),
        seriesOf("planning", "Planning", ExploreSeries::Cadence::monthly, 2, 30),
    };
};

TEST_F(ExploreSeriesRulesTest, TheListKeepsTheSeriesThatAreNotHiddenAndWhoseShownNameHoldsTheSearch) {
    struct Case {
        const char* what;
        std::string search;
        std::set<std::string> hidden;
        std::map<std::string, std::string> names;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a blank search keeps every series", "", {}, {}, {"weekly sync", "design review", "planning"}},
        {"spaces and line breaks are blank", " \n\t ", {}, {}, {"weekly sync", "design review", "planning"}},
        {"the cadence is not searched", "weekly", {}, {}, {"weekly sync"}},
        {"case and accents are ignored", "DÉSIGN", {}, {}, {"design review"}},
        {"the Explore name is searched", "roadmap", {}, {{"planning", "Roadmap"}}, {"planning"}},
        {"the own name no longer is", "planning", {}, {{"planning", "Roadmap"}}, {}},
        {"hidden series are left out", "", {"design review"}, {}, {"weekly sync", "planning"}},
        {"every series hidden", "", {"weekly sync", "design review", "planning"}, {}, {}},
    };
    // Each case fills a fresh state by hand, without the store, because the filter is a function
    // of the series, the state and the search text alone.
    for (const Case& test : cases) {
        ExploreUserState state;
        state.hiddenSeries = test.hidden;
        state.seriesNames = test.names;
        EXPECT_EQ(keys(Rules::visibleSeries(all, state, test.search)), test.expected) << test.what;
    }
    // A hidden series is still found for the detail.
    ASSERT_NE(Rules::find(all, "planning"), nullptr);
    // An unknown key gives null, so callers have to check the result before using it.
    EXPECT_EQ(Rules::find(all, "retro"), nullptr);
}

TEST_F(ExploreSeriesRulesTest, RenamesStoreTheTrimmedNameAndABlankOneRemovesIt) {
    // The key stays "planning" through all the renames. A rename puts an entry for that key into
    // the state, and the series itself keeps its own name, which is what shows again once the
    // entry is removed.
    const ExploreSeries& planning = all[2];
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
        std::string shown;
    };
    // The cases share one store and run in order. Each blank name follows a stored one, so it has
    // an entry to remove: "Roadmap" is stored, removed, stored again, removed again, and then
    // "Planning" is stored.
    const std::vector<Case> cases{
        {"  Roadmap \n", "Roadmap", "Roadmap"},
        {" \t\n ", std::nullopt, "Planning"},
        {"Roadmap", "Roadmap", "Roadmap"},
        {"", std::nullopt, "Planning"},
        // The series' own name is stored too, as the user typed it.
        {"Planning", "Planning", "Planning"},
    };
    for (const Case& test : cases) {
        Rules::rename(user, &undo, planning.key, test.typed);
        const auto& names = user.state().seriesNames;
        if (test.stored) {
            // Stops the test when the key is missing, since `at` on the next line would throw.
            ASSERT_TRUE(names.contains(planning.key)) << test.typed;
            EXPECT_EQ(names.at(planning.key), *test.stored);
        } else {
            EXPECT_FALSE(names.contains(planning.key)) << test.typed;
        }
        EXPECT_EQ(Rules::displayName(planning, user.state()), test.shown) << test.typed;
    }
}

TEST_F(ExploreSeriesRulesTest, RenameUndoRedoAndARenameToTheStoredTextIsNoStep) {
    Rules::rename(user, &undo, "planning", "Roadmap");
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Rename Series");
    // Shows that a rename writes the file at once. The file then serves as a probe: it is deleted
    // below, and it would reappear if the next rename saved anything.
    ASSERT_TRUE(std::filesystem::exists(settings));

    // The same text again: nothing is saved, no step is made.
    std::filesystem::remove(settings);
    // Trimming comes before the comparison with the stored name, so the spaces around "Roadmap" do
    // not turn this into a change.
    Rules::rename(user, &undo, "planning", " Roadmap ");
    EXPECT_EQ(stack.count(), 1);
    EXPECT_FALSE(std::filesystem::exists(settings));

    Rules::rename(user, &undo, "planning", "Quarter plan");
    ASSERT_EQ(stack.count(), 2);
    // The two undos walk back from "Quarter plan" to "Roadmap" and then to no entry at all, not to
    // an empty name. One redo brings back "Roadmap" and leaves the "Quarter plan" step undone.
    stack.undo();
    EXPECT_EQ(user.state().seriesNames.at("planning"), "Roadmap");
    stack.undo();
    EXPECT_FALSE(user.state().seriesNames.contains("planning"));
    stack.redo();
    EXPECT_EQ(user.state().seriesNames.at("planning"), "Roadmap");
    EXPECT_EQ(stack.undoText(), "Rename Series");
    // The saved state follows undo and redo.
    const UserDefaults reread(settings);
    // A second `UserDefaults` reads the file anew, so this looks at what was saved and not at the
    // state held in memory.
    EXPECT_NE(reread.data(ExploreUserStore::defaultsKey)->find("Roadmap"), std::string::npos);

    // Without an undo stack the edit is still made and saved.
    Rules::rename(user, nullptr, "planning", "Plan");
    EXPECT_EQ(user.state().seriesNames.at("planning"), "Plan");
    EXPECT_EQ(stack.count(), 2);
}

TEST_F(ExploreSeriesRulesTest, HideTogglesAndShowHiddenSeriesBringsThemAllBackEachUndoable) {
    EXPECT_EQ(Rules::menu(user.state()),
              (std::vector<Rules::MenuItem>{{"Rename…", std::string("pencil"), Rules::MenuItem::Action::rename},
                                            {"Hide Series", std::string("eye.slash"), Rules::MenuItem::Action::hide}}));
    Rules::hide(user, &undo, "weekly sync");
    Rules::hide(user, &undo, "planning");
    EXPECT_EQ(user.state().hiddenSeries, (std::set<std::string>{"planning", "weekly sync"}));
    EXPECT_EQ(stack.undoText(), "Hide Series");
    // With something hidden the menu gains a third entry. The size is asserted first because the
    // next lines index it.
    ASSERT_EQ(Rules::menu(user.state()).size(), 3u);
    EXPECT_EQ(Rules::menu(user.state())[2].title, "Show Hidden Series");
    EXPECT_FALSE(Rules::menu(user.state())[2].symbol.has_value());

    // Hiding a hidden series shows it again.
    Rules::hide(user, &undo, "planning");
    EXPECT_EQ(user.state().hiddenSeries, (std::set<std::string>{"weekly sync"}));
    // Undoing the second hide of "planning" hides it again, because that step had made it visible.
    stack.undo();
    EXPECT_EQ(user.state().hiddenSeries, (std::set<std::string>{"planning", "weekly sync"}));

    // Both hidden series come back in a single step, which is why one undo is enough to hide the
    // two of them again.
    Rules::showHiddenSeries(user, &undo);
    EXPECT_TRUE(user.state().hiddenSeries.empty());
    EXPECT_EQ(stack.undoText(), "Show Hidden Series");
    stack.undo();
    EXPECT_EQ(user.state().hiddenSeries, (std::set<std::string>{"planning", "weekly sync"}));
    stack.redo();
    EXPECT_TRUE(user.state().hiddenSeries.empty());

    // Nothing hidden: nothing to bring back, no step.
    const int steps = stack.count();
    Rules::showHiddenSeries(user, &undo);
    EXPECT_EQ(stack.count(), steps);
}

TEST_F(ExploreSeriesRulesTest, RowCaptionsAndStatusBadges) {
    EXPECT_EQ(Rules::rowCaption(all[0], "en_US"), "Weekly · 6 meetings");
    EXPECT_EQ(Rules::rowCaption(seriesOf("d", "Standup", ExploreSeries::Cadence::daily, 1), "en_US"),
              "Daily · 1 meeting");
    // The count is grouped by the rules of the locale passed in, hence the comma in "1,200".
    EXPECT_EQ(Rules::meetingCount(1200, "en_US"), "1,200 meetings");
    EXPECT_EQ(Rules::rowCaption(seriesOf("b", "1:1", ExploreSeries::Cadence::biweekly, 2), "en_US"),
              "Every two weeks · 2 meetings");
    // An irregular series: its capsule reads "Irregular", the line does
    // not say it again; a weekly one that went irregular keeps its cadence.
    ExploreSeries irregular = seriesOf("i", "Catch-up", ExploreSeries::Cadence::irregular, 3);
    irregular.status = ExploreSeries::Status::irregular();
    // The cadence text depends on cadence and status together. When it is empty, the caption drops
    // the " · " separator too and starts with the count.
    EXPECT_EQ(Rules::cadenceText(irregular), "");
    EXPECT_EQ(Rules::rowCaption(irregular, "en_US"), "3 meetings");
    // Once the status is "ended" the badge reads "Ended?", so the word "Irregular" moves back into
    // the caption.
    irregular.status = ExploreSeries::Status::ended();
    EXPECT_EQ(Rules::cadenceText(irregular), "Irregular");
    EXPECT_EQ(Rules::rowCaption(irregular, "en_US"), "Irregular · 3 meetings");
    ExploreSeries weekly = seriesOf("w", "Sync", ExploreSeries::Cadence::weekly, 3);
    weekly.status = ExploreSeries::Status::irregular();
    EXPECT_EQ(Rules::rowCaption(weekly, "en_US"), "Weekly · 3 meetings");

    struct Case {
        ExploreSeries::Status status;
        Rules::Badge badge;
    };
    const Date tuesday{1736847000}; // 2025-01-14 09:30 UTC
    const std::vector<Case> cases{
        {ExploreSeries::Status::upcoming(tuesday), {"Next Tue", Rules::Badge::Tint::blue}},
        {ExploreSeries::Status::due(tuesday), {"Due", Rules::Badge::Tint::orange}},
        {ExploreSeries::Status::ended(), {"Ended?", Rules::Badge::Tint::secondary}},
        {ExploreSeries::Status::irregular(), {"Irregular", Rules::Badge::Tint::secondary}},
    };
    for (const Case& test : cases) {
        // The time zone is passed in because the weekday in "Next Tue" depends on it.
        EXPECT_EQ(Rules::statusBadge(test.status, "en_US", "UTC"), test.badge) << test.badge.text;
    }
}

TEST_F(ExploreSeriesRulesTest, TrendsRoundHalvesAwayFromZero) {
    // The trend is in seconds and the text in whole minutes. 30 seconds is half a minute and
    // becomes +1, and -150 is -2.5 minutes and becomes -3; rounding halves to even would give 0
    // and -2. 29 seconds either way rounds to zero and reads as steady, with no sign.
    const std::vector<std::pair<double, std::string>> cases{
        {0, "Steady lately"},
        {29, "Steady lately"},
        {-29, "Steady lately"},
        {30, "Last three: +1 min"},
        {240, "Last three: +4 min"},
        {-90, "Last three: -2 min"},
        {-180, "Last three: -3 min"},
        {-150, "Last three: -3 min"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Rules::trendText(seconds), text) << seconds;
    }
}

// The short time style of US English puts a narrow no-break space before
// "AM".
TEST_F(ExploreSeriesRulesTest, TheFourFigures) {
    const Date tuesday{1736847000}; // 2025-01-14 09:30 UTC
    struct Case {
        const char* what;
        ExploreSeries::Status status;
        std::optional<double> trend;
        std::vector<Rules::Tile> tiles;
    };
    // An empty tile list means that only the "Next" tile is compared for that case. The two full
    // lists cover the other tiles, with and without a trend.
    const std::vector<Case> cases{
        {"upcoming with a trend",
         ExploreSeries::Status::upcoming(tuesday),
         240,
         {{"Meetings", "6", std::string("since Mar 3, 2025")},
          {"Typical length", "30 min", std::string("Last three: +4 min")},
          {"Next", "Tue, Jan 14", std::string("9:30\u202FAM")},
          {"To carry over", "2", std::string("open items and questions")}}},
        {"due", ExploreSeries::Status::due(tuesday), std::nullopt, {}},
        {"ended",
         ExploreSeries::Status::ended(),
         std::nullopt,
         {{"Meetings", "6", std::string("since Mar 3, 2025")},
          {"Typical length", "30 min", std::nullopt},
          {"Next", "—", std::nullopt},
          {"To carry over", "2", std::string("open items and questions")}}},
        {"irregular", ExploreSeries::Status::irregular(), std::nullopt, {}},
    };
    for (const Case& test : cases) {
        // Works on a copy, so the changes of one case do not reach the next.
        ExploreSeries series = all[0];
        series.status = test.status;
        series.durationTrend = test.trend;
        // One action and one question add up to the "2" of the "To carry over" tile, which counts
        // both kinds together.
        series.carryOver = {itemOf(ExploreSeries::Item::Kind::action, "a", march3),
                            itemOf(ExploreSeries::Item::Kind::question, "b", march3)};
        const std::vector<Rules::Tile> tiles = Rules::tiles(series, "en_US", "UTC");
        ASSERT_EQ(tiles.size(), 4u) << test.what;
        if (!test.tiles.empty()) {
            EXPECT_EQ(tiles, test.tiles) << test.what;
        } else if (test.status.kind == ExploreSeries::Status::Kind::due) {
            // A due meeting shows its date and time just as an upcoming one does. The ended and
            // irregular statuses carry no date and show a dash.
            EXPECT_EQ(tiles[2], (Rules::Tile{"Next", "Tue, Jan 14", std::string("9:30\u202FAM")})) << test.what;
        } else {
            EXPECT_EQ(tiles[2], (Rules::Tile{"Next", "—", std::nullopt})) << test.what;
        }
    }
    // A series without occurrences has no "since".
    ExploreSeries none;
    EXPECT_EQ(Rules::tiles(none, "en_US", "UTC")[0], (Rules::Tile{"Meetings", "0", std::nullopt}));
    EXPECT_EQ(Rules::speakerCount(3, 5, "en_US"), "3 of 5");
}

TEST_F(ExploreSeriesRulesTest, TheCarryOverCardAndItsChecklist) {
    struct Case {
        std::size_t items;
        bool subtitle;
        std::size_t rows;
        bool checklist;
    };
    // The limits differ: the subtitle appears from one item and the checklist from two, while the
    // card stops at 12 rows. With 14 items the card shows 12 and the checklist still lists all 14.
    const std::vector<Case> cases{
        {0, false, 0, false},
        {1, true, 1, false},
        {2, true, 2, true},
        {14, true, 12, true},
    };
    for (const Case& test : cases) {
        ExploreSeries series = all[0];
        for (std::size_t index = 0; index < test.items; ++index) {
            // Kinds alternate, starting with an action. Item 1 is therefore an action and item 14
            // a question, and the checks below show that both get the same "- [ ]" form.
            series.carryOver.push_back(itemOf(index % 2 ? ExploreSeries::Item::Kind::question
                                                        : ExploreSeries::Item::Kind::action,
                                              "Item " + std::to_string(index + 1), march3 + double(index) * 7 * day));
        }
        EXPECT_EQ(Rules::carryOverSubtitle(series).has_value(), test.subtitle) << test.items;
        EXPECT_EQ(Rules::carryOverRows(series), test.rows) << test.items;
        EXPECT_EQ(Rules::offersChecklist(series), test.checklist) << test.items;
        if (test.items == 14) {
            const std::string text = Rules::checklist(series, "en_US", "UTC");
            // 14 lines joined by 13 line breaks, with none after the last line.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
            EXPECT_EQ(text.substr(0, text.find('\n')), "- [ ] Item 1 (Mar 3, 2025)");
            // Item 14 has index 13, so its meeting lies 13 × 7 = 91 days after March 3, which is
            // June 2.
            EXPECT_EQ(text.substr(text.rfind('\n') + 1), "- [ ] Item 14 (Jun 2, 2025)");
            EXPECT_NE(text.back(), '\n');
        }
    }
}

TEST_F(ExploreSeriesRulesTest, APickedDateHighlightsItsDayAndLinksTheNearestMeetingTheEarlierOnATie) {
    const ExploreSeries& weekly = all[0]; // Mar 3, 10, 17 … at 10:00 UTC
    // The calendar decides where a day begins and ends. In UTC, 13 hours after the 10:00 meeting
    // of March 10 is 23:00, still the same day, so that meeting is highlighted.
    const ZonedCalendar calendar = ZonedCalendar::make("UTC", "en_US");
    struct Case {
        const char* what;
        std::optional<Date> picked;
        std::optional<std::size_t> nearest;
        std::vector<bool> highlighted;
    };
    // Linking and highlighting follow separate rules. Three days after the first meeting is 3 days
    // from it and 4 from the second, so the first is linked, yet nothing is highlighted because no
    // meeting falls on that day. There is no distance limit either: 40 days before the first
    // meeting still links it. With nothing picked, every meeting is highlighted and none is
    // linked.
    const std::vector<Case> cases{
        {"nothing picked", std::nullopt, std::nullopt, {true, true, true, true, true, true}},
        {"between two, nearer the first", Date{march3 + 3 * day}, 0, {false, false, false, false, false, false}},
        {"an exact tie", Date{march3 + 3.5 * day}, 0, {false, false, false, false, false, false}},
        {"just past the tie", Date{march3 + 3.5 * day + 1}, 1, {false, false, false, false, false, false}},
        {"late on a meeting's day", Date{march3 + 7 * day + 13 * 3600}, 1, {false, true, false, false, false, false}},
        {"before the first", Date{march3 - 40 * day}, 0, {false, false, false, false, false, false}},
    };
    for (const Case& test : cases) {
        const ExploreSeries::Occurrence* found = Rules::selectedOccurrence(weekly, test.picked);
        if (test.nearest) {
            ASSERT_NE(found, nullptr) << test.what;
            // Compares addresses: the result points into the series' own occurrences, so it is
            // valid only while that series lives and its vector is unchanged.
            EXPECT_EQ(found, &weekly.occurrences[*test.nearest]) << test.what;
        } else {
            EXPECT_EQ(found, nullptr) << test.what;
        }
        for (std::size_t index = 0; index < weekly.occurrences.size(); ++index) {
            EXPECT_EQ(Rules::isHighlighted(weekly.occurrences[index], test.picked, calendar), test.highlighted[index])
                << test.what << " " << index;
        }
    }
    // Without occurrences there is nothing to be nearest to, so even a picked date gives null.
    EXPECT_EQ(Rules::selectedOccurrence(ExploreSeries{}, Date{march3}), nullptr);
    // The sequence is the meeting IDs in the order of the occurrences, here oldest first.
    EXPECT_EQ(Rules::sequence(weekly), (std::vector<std::string>{"weekly sync-0", "weekly sync-1", "weekly sync-2",
                                                                 "weekly sync-3", "weekly sync-4", "weekly sync-5"}));
}

} // namespace
} // namespace mirvak::test
