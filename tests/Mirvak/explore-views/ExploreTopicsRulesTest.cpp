// The Topics page's rules as plain functions: which topics the list keeps
// and in which order, the week labels, the texts of rows and links, when a
// topic may be tracked, and the menu's changes as named undo steps.

#include "Mirvak/explore-views/ExploreTopicsRules.h"
#include "MirvakCore/explore/ExploreUndo.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/explore-views/TopicSamples.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <functional>

namespace mirvak::test {
namespace {

using Filter = ExploreTopicsRules::Filter;
using Trend = ExploreTopic::Trend;

// Reduces a result to its terms, so a failed comparison prints readable names. The pointers refer
// to topics owned elsewhere, which must still be alive here.
std::vector<std::string> terms(const std::vector<const ExploreTopic*>& topics) {
    std::vector<std::string> result;
    for (const ExploreTopic* topic : topics) {
        result.push_back(topic->term);
    }
    return result;
}

// Texts in US English, whatever the machine's locale.
class ExploreTopicsRulesTest : public testing::Test {
protected:
    // ICU's default locale is shared by the whole process, and number texts such as "1,234" follow
    // it. The status must start as U_ZERO_ERROR, because ICU calls do nothing when handed an
    // earlier failure.
    ExploreTopicsRulesTest() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // Puts the old locale back, so tests that run later in the same process are not affected.
    ~ExploreTopicsRulesTest() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous, status);
    }

    // Its initialiser runs before the constructor's body, so it still captures the locale from
    // before the change to en_US.
    icu::Locale previous = icu::Locale::getDefault();
};

// One table covers sorting, filters, hiding and search. Scores decide the order, pinned topics
// come before the rest, and equal scores keep snapshot order: roadmap and cafe both have 7 and
// never swap. The "cafe" row's term has no accent while its title has one, so the accent rows do
// test the title.
TEST_F(ExploreTopicsRulesTest, TheListKeepsAndOrdersTopicsByTheRules) {
    // In snapshot order: budget (5), hiring (9), roadmap (7), café (7),
    // launch (3).
    const std::vector<ExploreTopic> topics{
        topicNamed("budget", "budget", 5, Trend::steady),
        topicNamed("hiring", "Hiring plan", 9, Trend::rising),
        topicNamed("roadmap", "roadmap", 7, Trend::newTopic),
        topicNamed("cafe", "Caf\u00E9 menu", 7, Trend::fading),
        topicNamed("launch", "launch", 3, Trend::steady),
    };
    // row | pinned | hidden | filter | search | shows hidden | listed terms
    struct Case {
        // Only printed when a row fails, through SCOPED_TRACE.
        const char* label;
        std::set<std::string> pinned;
        std::set<std::string> hidden;
        Filter filter;
        std::string search;
        bool showsHidden;
        // Terms in the expected order, not titles; an empty list means that nothing may be shown.
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {"by score, equal scores in snapshot order", {}, {}, Filter::all, "", false, {"hiring", "roadmap", "cafe", "budget", "launch"}},
        {"a pinned topic of score 5 before 9 and 7", {"budget"}, {}, Filter::all, "", false, {"budget", "hiring", "roadmap", "cafe", "launch"}},
        {"two pinned topics by score among themselves", {"launch", "budget"}, {}, Filter::all, "", false, {"budget", "launch", "hiring", "roadmap", "cafe"}},
        {"\"New\" keeps only new topics", {}, {}, Filter::newTopics, "", false, {"roadmap"}},
        {"\"Rising\"", {}, {}, Filter::rising, "", false, {"hiring"}},
        {"\"Fading\"", {}, {}, Filter::fading, "", false, {"cafe"}},
        {"a steady topic is under no trend filter", {}, {}, Filter::rising, "bud", false, {}},
        {"\"Pinned\" with nothing pinned", {}, {}, Filter::pinned, "", false, {}},
        {"\"Pinned\" keeps a pinned steady topic", {"launch"}, {}, Filter::pinned, "", false, {"launch"}},
        {"a hidden topic leaves the list", {}, {"hiring"}, Filter::all, "", false, {"roadmap", "cafe", "budget", "launch"}},
        {"a hidden pinned topic is not under \"Pinned\"", {"hiring", "launch"}, {"hiring"}, Filter::pinned, "", false, {"launch"}},
        {"until hidden topics are shown", {"hiring", "launch"}, {"hiring"}, Filter::pinned, "", true, {"hiring", "launch"}},
        {"a search trimmed and without case", {}, {}, Filter::all, "  PLAN\n", false, {"hiring"}},
        {"a search without accents finds an accented title", {}, {}, Filter::all, "cafe", false, {"cafe"}},
        {"a search with accents finds it too", {}, {}, Filter::all, "CAF\u00C9", false, {"cafe"}},
        {"a blank search keeps all", {}, {}, Filter::fading, "   ", false, {"cafe"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // A new state for each row, so no pin or hidden topic carries over from the row before.
        ExploreUserState state;
        state.pinnedTopics = row.pinned;
        state.hiddenTopics = row.hidden;
        EXPECT_EQ(terms(ExploreTopicsRules::visibleTopics(topics, state, row.filter, row.search, row.showsHidden)),
                  row.listed);
    }
}

// Puts words in the related terms and in a sample text, and expects the search to ignore both.
// "pricing page x" starts like the title but is longer, which shows that the whole search text has
// to occur in the title, not just some of its words.
TEST_F(ExploreTopicsRulesTest, OnlyTheTitleIsSearched) {
    ExploreTopic topic = topicNamed("pricing", "Pricing page", 1);
    topic.related = {"discount"};
    ExploreMoment sample;
    sample.text = "we talked about the invoice";
    topic.samples = {sample};
    const std::vector<ExploreTopic> topics{topic};
    const ExploreUserState state;
    for (const char* search : {"discount", "invoice", "pricing page x"}) {
        SCOPED_TRACE(search);
        EXPECT_TRUE(ExploreTopicsRules::visibleTopics(topics, state, Filter::all, search, false).empty());
    }
    // The term differs from the title here: a search of the term alone
    // that the title does not hold finds nothing.
    const std::vector<ExploreTopic> keyed{topicNamed("tarif", "Pricing", 1)};
    EXPECT_TRUE(ExploreTopicsRules::visibleTopics(keyed, state, Filter::all, "tarif", false).empty());
    // "ric" lies in the middle of "Pricing", so a match need not start at the beginning of a word.
    EXPECT_EQ(ExploreTopicsRules::visibleTopics(keyed, state, Filter::all, "ric", false).size(), 1u);
}

// An unknown or missing text falls back to the "all" filter instead of failing. The comparison is
// exact, so "Rising" with a capital is unknown, and "steady" is a trend of a topic but not a
// filter.
TEST_F(ExploreTopicsRulesTest, TheStoredFilterReadsAsItsCaseOrAsAll) {
    // stored text | filter
    const std::vector<std::pair<std::optional<std::string>, Filter>> cases{
        {"all", Filter::all},
        {"new", Filter::newTopics},
        {"rising", Filter::rising},
        {"fading", Filter::fading},
        {"pinned", Filter::pinned},
        {"steady", Filter::all},
        {"Rising", Filter::all},
        {"", Filter::all},
        {std::nullopt, Filter::all},
    };
    for (const auto& [stored, filter] : cases) {
        SCOPED_TRACE(stored.value_or("(none)"));
        EXPECT_EQ(ExploreTopicsRules::filterOrDefault(stored), filter);
    }
    std::vector<std::string> titles;
    // Each filter must survive being written and read back, and the titles are gathered in display
    // order. A new filter needs its title added to the list below as well.
    for (Filter filter : ExploreTopicsRules::filters) {
        titles.emplace_back(ExploreTopicsRules::title(filter));
        EXPECT_EQ(ExploreTopicsRules::filterOrDefault(std::string(ExploreTopicsRules::rawValue(filter))), filter);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"All", "New", "Rising", "Fading", "Pinned"}));
}

// The number is the distance from the last column: with 12 weeks, index 0 gives 11 and index 11
// gives 0, which reads "This wk".
TEST_F(ExploreTopicsRulesTest, WeekLabelsCountBackFromThisWeek) {
    std::vector<std::string> twelve;
    for (std::size_t index = 0; index < 12; ++index) {
        twelve.push_back(ExploreTopicsRules::weekLabel(index, 12));
    }
    // The sign is U+2212, the true minus, and not a hyphen, so the escapes must stay for the
    // comparison to hold.
    EXPECT_EQ(twelve, (std::vector<std::string>{"\u221211w", "\u221210w", "\u22129w", "\u22128w", "\u22127w",
                                                "\u22126w", "\u22125w", "\u22124w", "\u22123w", "\u22122w",
                                                "\u22121w", "This wk"}));
    EXPECT_EQ(ExploreTopicsRules::weekLabel(0, 1), "This wk");
    // Many weeks: no digit grouping in the number.
    EXPECT_EQ(ExploreTopicsRules::weekLabel(0, 1201), "\u22121200w");
    EXPECT_EQ(ExploreTopicsRules::chartAccessibleName(topicNamed("b", "budget", 1)),
              "Mentions per week for budget");
}

// Zero takes the plural like any other number except one. A missing mention count gives no text at
// all, which is different from a count of zero.
TEST_F(ExploreTopicsRulesTest, CountsReadWithGroupingAndASingularOnlyForOne) {
    EXPECT_EQ(ExploreTopicsRules::meetingCountText(1), "1 meeting");
    EXPECT_EQ(ExploreTopicsRules::meetingCountText(2), "2 meetings");
    EXPECT_EQ(ExploreTopicsRules::meetingCountText(1234), "1,234 meetings");
    EXPECT_EQ(ExploreTopicsRules::mentionsText(1), std::optional<std::string>("1 mention"));
    EXPECT_EQ(ExploreTopicsRules::mentionsText(2), std::optional<std::string>("2 mentions"));
    EXPECT_EQ(ExploreTopicsRules::mentionsText(0), std::optional<std::string>("0 mentions"));
    EXPECT_EQ(ExploreTopicsRules::mentionsText(std::nullopt), std::nullopt);
}

// Two things stop tracking: a tracker that already holds exactly the topic's title among its
// terms, or a full list of trackers. The comparison keeps case and accents, so "Budget" does not
// stand in the way of "budget".
TEST_F(ExploreTopicsRulesTest, TrackingIsAllowedUnlessAnEqualTermOrTheLimitStandsInTheWay) {
    // Only the words matter to these cases; the other arguments are fillers.
    auto trackerOf = [](std::vector<std::string> words) {
        return ExploreTracker("ID", "Name", words, 0, Date{0}, std::nullopt, std::nullopt);
    };
    // trackers | the topic's title | allowed
    struct Case {
        const char* label;
        std::vector<ExploreTracker> trackers;
        std::string title;
        bool allowed;
    };
    // Filled to the limit with words that equal none of the titles below, so only the number of
    // trackers can decide. Removing one must allow tracking again.
    std::vector<ExploreTracker> full;
    for (int index = 0; index < KeywordTrackers::maximumTrackers; ++index) {
        full.push_back(trackerOf({"word " + std::to_string(index)}));
    }
    std::vector<ExploreTracker> oneShort(full.begin(), full.end() - 1);
    const std::vector<Case> cases{
        {"no trackers", {}, "budget", true},
        {"a tracker holding the title among its terms", {trackerOf({"costs", "budget"})}, "budget", false},
        {"other capitals do not disable it", {trackerOf({"Budget"})}, "budget", true},
        {"other accents do not disable it", {trackerOf({"cafe"})}, "caf\u00E9", true},
        {"a term that only contains the title", {trackerOf({"budget review"})}, "budget", true},
        {"23 trackers", oneShort, "budget", true},
        {"24 trackers disable every topic", full, "anything", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        ExploreUserState state;
        state.trackers = row.trackers;
        // The topic's term is always "key", so the result can only come from its title.
        EXPECT_EQ(ExploreTopicsRules::canTrack(state, topicNamed("key", row.title, 1)), row.allowed);
    }
}

// Each item holds its text, its icon name and the name of its undo step. The third is what the
// next test finds on the recorded steps, so the two have to change together.
TEST_F(ExploreTopicsRulesTest, TheMenuItemsFollowTheState) {
    using Item = ExploreTopicsRules::MenuItem;
    EXPECT_EQ(ExploreTopicsRules::pinItem(false), (Item{"Pin", "pin", "Pin Topic"}));
    EXPECT_EQ(ExploreTopicsRules::pinItem(true), (Item{"Unpin", "pin.slash", "Unpin Topic"}));
    EXPECT_EQ(ExploreTopicsRules::hideItem(false), (Item{"Hide Topic", "eye.slash", "Hide Topic"}));
    EXPECT_EQ(ExploreTopicsRules::hideItem(true), (Item{"Show Topic", "eye", "Show Topic"}));
    EXPECT_EQ(ExploreTopicsRules::trackItem(), (Item{"Track as Keyword", "scope", "Track Keyword"}));
}

// The steps an edit leaves, kept to be undone and redone by hand.
class RecordedUndo : public ExploreUndo {
public:
    // The two functions act on the store they were made for, so they may be run only while that
    // store is alive.
    struct Step {
        std::string name;
        std::function<void()> undo;
        std::function<void()> redo;
    };
    // Only stores the step and runs nothing, so the edit itself must already have been made by the
    // caller. Undone steps are not dropped either, so positions in the list stay valid.
    void registerStep(const std::string& name, std::function<void()> undo, std::function<void()> redo) override {
        steps.push_back({name, std::move(undo), std::move(redo)});
    }
    std::vector<Step> steps;
};

// Makes three edits, checks that they were saved, and then runs the recorded steps by hand in
// reverse order, with a redo in between. The end state of each part is the start of the next.
TEST_F(ExploreTopicsRulesTest, EachChangeIsOneNamedStepThatUndoesAndRedoesAndSaves) {
    // Declared first so that it is destroyed last, after the settings that live inside it.
    TemporaryFolder folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    ExploreUserStore user(defaults);
    RecordedUndo undo;
    const ExploreTopic budget = topicNamed("budget", "budget", 1);

    ExploreTopicsRules::togglePinned(user, &undo, "budget");
    ExploreTopicsRules::toggleHidden(user, &undo, "budget");
    // The id is passed in rather than made inside, which lets the saved tracker be checked against
    // a known value.
    ExploreTopicsRules::trackKeyword(user, &undo, budget, "6F9619FF-8B86-D011-B42D-00C04FC964FF", Date{1'800'000'000});
    ASSERT_EQ(undo.steps.size(), 3u);
    EXPECT_EQ(undo.steps[0].name, "Pin Topic");
    EXPECT_EQ(undo.steps[1].name, "Hide Topic");
    EXPECT_EQ(undo.steps[2].name, "Track Keyword");

    // Saved: a store reading the settings anew sees all three.
    {
        // A second store over the same settings has no memory of the edits, so it can only see
        // what the first one handed on.
        const ExploreUserState saved = ExploreUserStore(defaults).state();
        EXPECT_EQ(saved.pinnedTopics, std::set<std::string>{"budget"});
        EXPECT_EQ(saved.hiddenTopics, std::set<std::string>{"budget"});
        ASSERT_EQ(saved.trackers.size(), 1u);
        // The tracker's name gets a capital first letter, while its term stays "budget". The check
        // after this block depends on that: the comparison is exact, so only an unchanged term
        // makes canTrack false.
        EXPECT_EQ(saved.trackers[0].name, "Budget");
        EXPECT_EQ(saved.trackers[0].id, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
        EXPECT_FALSE(saved.trackers[0].notifySince.has_value());
    }
    EXPECT_FALSE(ExploreTopicsRules::canTrack(user.state(), budget));

    // Undoing the track removes the tracker again; redo puts it back.
    undo.steps[2].undo();
    EXPECT_TRUE(user.state().trackers.empty());
    EXPECT_TRUE(ExploreUserStore(defaults).state().trackers.empty());
    EXPECT_TRUE(ExploreTopicsRules::canTrack(user.state(), budget));
    // Redo followed by another undo shows that a step can be run repeatedly, and leaves no tracker
    // behind for the steps below.
    undo.steps[2].redo();
    EXPECT_EQ(user.state().trackers.size(), 1u);
    undo.steps[2].undo();
    undo.steps[1].undo();
    EXPECT_TRUE(user.state().hiddenTopics.empty());
    undo.steps[0].undo();
    EXPECT_TRUE(user.state().pinnedTopics.empty());
    // Leaves the topic pinned, which the next toggle needs in order to act as an unpin.
    undo.steps[0].redo();
    EXPECT_EQ(user.state().pinnedTopics, std::set<std::string>{"budget"});

    // Pinning again takes the pin off, under the other name.
    ExploreTopicsRules::togglePinned(user, &undo, "budget");
    // The new step comes fourth in the list, so it is read from the end. Its name follows from the
    // state before the change: the topic was pinned, so the step is an unpin.
    EXPECT_EQ(undo.steps.back().name, "Unpin Topic");
    EXPECT_TRUE(user.state().pinnedTopics.empty());
}

} // namespace
} // namespace mirvak::test
