// Two people named one after the other in the real window, when every
// transcript comes from the on-device recogniser, which marks no stop
// between the names: "thanks renato. yolanda, can you give us the numbers
// first" is heard as "thanks renato yolanda can you …". Three meetings say
// so, and each name is said alone elsewhere; the first meeting's calendar
// event invites "Priya Raman", who is talked about as "priya" in the two
// others. Explore's People page lists Renato and Yolanda as two people
// and no "Renato Yolanda", and Priya under her full name only, in all
// three meetings. A screenshot is kept.
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "tests/Mirvak/shell/window/ExploreOnDeviceWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace mirvak::test {
namespace {

using testing::Contains;
using testing::IsSupersetOf;
using testing::Not;

// What the recogniser heard in each meeting.
const std::vector<std::vector<std::string>> heard{
    {"thanks renato yolanda can you give us the numbers first", "we should ask yolanda about the budget"},
    {"thanks renato yolanda can you give us the numbers first", "renato said the launch moved to march",
     "we should ask priya about the pricing for the customers"},
    {"thanks renato yolanda said the budget is late", "thanks priya the hiring plan looks right"},
};

class ExploreOnDeviceNamesInARowWindowTest : public ExploreOnDeviceWindowFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(launchOnHeard("Budget call", heard, {{"Priya Raman"}})); }
};

TEST_F(ExploreOnDeviceNamesInARowWindowTest, PeopleListsTwoPeopleNotTheirNamesJoined) {
    // What the transcripts hold: both names written as names, no stop
    // between them.
    EXPECT_THAT(stored, Contains(testing::StartsWith("Thanks Renato Yolanda can you give us the numbers first")));
    EXPECT_THAT(stored, Contains("Thanks Renato Yolanda said the budget is late."));
    EXPECT_THAT(stored, Contains("We should ask Priya about the pricing for the customers."));

    std::set<std::string> names;
    ASSERT_NO_FATAL_FAILURE(openUntilListed(ExploreFeature::people, names, [](const auto& listed) {
        return listed.contains("Renato") && listed.contains("Yolanda") && listed.contains("Priya Raman");
    }));
    screenshot("real-explore-on-device-names-in-a-row-people.png");
    EXPECT_THAT(names, IsSupersetOf({"Renato", "Yolanda", "Priya Raman"}));
    EXPECT_THAT(names, Not(Contains("Renato Yolanda")));
    EXPECT_THAT(names, Not(Contains("Priya"))) << "her first name is her full name's";

    // Each of the two is mentioned in all three meetings; Priya attended
    // one and is talked about in the two others.
    const auto* people = shownPage<ExplorePeopleView>();
    ASSERT_TRUE(people);
    std::map<std::string, std::int64_t> meetings;
    for (const ExplorePerson* person : people->visiblePeople()) {
        meetings[person->name] = person->meetingCount();
    }
    EXPECT_EQ(meetings["Renato"], 3);
    EXPECT_EQ(meetings["Yolanda"], 3);
    EXPECT_EQ(meetings["Priya Raman"], 3);
}

} // namespace
} // namespace mirvak::test
