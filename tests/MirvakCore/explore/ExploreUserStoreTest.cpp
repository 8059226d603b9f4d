#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace mirvak
