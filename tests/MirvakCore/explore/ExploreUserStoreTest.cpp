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

TEST(ExploreUserState, ReadsEachMemberOnItsOwnAndKeepsTheOtherBoards) {
    const auto stored = json::parse(R"({
        "trackers": [{"id": "t1", "name": "Budget", "terms": ["budget"], "colorIndex": 2,
                      "created": 800000000.5, "notifySince": 800000100}],
        "notifiedTrackerMentions": ["t1|m1", 7],
        "workStart": "nine",
        "hiddenPeople": ["ann"],
        "seriesNames": {"s1": "Standup"},
        "somethingElse": true})");
    const ExploreUserState state = ExploreUserState::fromJSON(stored);
    ASSERT_EQ(state.trackers.size(), 1u);
    EXPECT_EQ(state.trackers[0].notifySince, Date::fromReferenceSeconds(800000100));
    EXPECT_EQ(state.trackers[0].lastViewed, std::nullopt);
    EXPECT_TRUE(state.notifiedTrackerMentions.empty()) << "one bad element fails the member";
    EXPECT_EQ(state.workStart, 9);
    EXPECT_EQ(state.workEnd, 18);

    const nlohmann::json written = state.toJSON();
    EXPECT_EQ(written.size(), 18u);
    EXPECT_EQ(written["hiddenPeople"], nlohmann::json::array({"ann"}));
    EXPECT_EQ(written["seriesNames"]["s1"], "Standup");
    EXPECT_EQ(written["reviewState"], nlohmann::json::object());
    EXPECT_FALSE(written.contains("somethingElse"));
    EXPECT_FALSE(written["trackers"][0].contains("lastViewed")) << "absent dates are left out";
    EXPECT_EQ(ExploreUserState::fromJSON(written), state);
    EXPECT_THROW(ExploreUserState::fromJSON(nlohmann::json::array()), json::DecodingError);
}

TEST(ExploreUserStore, SavesChangesUnderItsKeyAndStartsEmptyFromUnreadableData) {
    TemporaryFolder folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    defaults->setData(ExploreUserStore::defaultsKey, R"([1, 2])");
    ExploreUserStore store(defaults);
    EXPECT_EQ(store.state(), ExploreUserState());

    int changes = 0;
    store.changed = [&] { ++changes; };
    store.update([](ExploreUserState& state) { state.notifiedTrackerMentions.insert("t1|m1"); });
    store.update([](ExploreUserState& state) { state.notifiedTrackerMentions.insert("t1|m1"); });
    EXPECT_EQ(changes, 1) << "an update that changes nothing is no change";

    ExploreUserStore reopened(std::make_shared<UserDefaults>(folder.path() / "defaults.json"));
    EXPECT_EQ(reopened.state().notifiedTrackerMentions, std::set<std::string>{"t1|m1"});
}

TEST(ExploreReviewState, ReadsStrictlyAndWritesDueAsSecondsSince2001) {
    const ExploreReviewState state{18.75, Date::fromReferenceSeconds(800000000.5), false, 3};
    const nlohmann::json written = state.toJSON();
    EXPECT_EQ(written, json::parse(R"({"interval": 18.75, "due": 800000000.5, "retired": false, "reviews": 3})"));
    EXPECT_EQ(ExploreReviewState::fromJSON(written), state);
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
    EXPECT_THROW((ExploreReviewState{std::nan(""), Date{0}, false, 0}.toJSON()), json::EncodingError);
    EXPECT_THROW((ExploreReviewState{3, Date{INFINITY}, false, 0}.toJSON()), json::EncodingError);
}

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
    EXPECT_EQ(reopened.state().boards["hiddenPeople"], nlohmann::json::array({"ann"}));

    // A state that cannot be written leaves the stored one as it was.
    reopened.update([](ExploreUserState& state) {
        state.reviewState["moment:M/k2"] = {std::nan(""), Date{0}, false, 0};
    });
    EXPECT_EQ(ExploreUserStore(std::make_shared<UserDefaults>(path)).state().reviewState, kept);
}

TEST(ExploreUserState, TheOtherBoardsRoundTripBesideTheReviewStates) {
    const auto stored = json::parse(R"({
        "hiddenPeople": ["ann"], "pinnedTopics": ["budget"], "hiddenTopics": ["misc"],
        "seriesNames": {"s1": "Standup"}, "hiddenSeries": ["s2"], "resolvedQuestions": ["q1"],
        "decisionStatus": {"d1": "done"}, "hiddenDecisions": ["d2"], "glossaryDefinitions": {"api": "An interface"},
        "hiddenTerms": ["foo"], "kindOverrides": {"api": "acronym"}, "starredQuotes": ["x"], "hiddenQuotes": ["y"],
        "reviewState": {"moment:M/k1": {"interval": 7.5, "due": 800000000, "retired": false, "reviews": 1}}})");
    const ExploreUserState state = ExploreUserState::fromJSON(stored);
    ASSERT_EQ(state.reviewState.size(), 1u);
    EXPECT_FALSE(state.boards.contains("reviewState"));
    const nlohmann::json written = state.toJSON();
    EXPECT_EQ(written.size(), 18u);
    for (const auto& [name, value] : stored.items()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(written.at(name), value);
    }
    EXPECT_EQ(ExploreUserState::fromJSON(written), state);
}

} // namespace
} // namespace mirvak
