// A person whose name the English word list does not hold, in the real
// window, when every transcript comes from the on-device recogniser: three
// meetings whose passages are written as the recogniser hears them, then
// written out by the transcription step's casing over the library's own
// names, which hold nobody of that name. Deepak is thanked, introduced and
// asked for in the meetings, and also named where no name's place tells
// him from a word; Explore's People page lists him, and Topics lists
// "pricing" but not him. A screenshot of each page is kept.
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "tests/Mirvak/shell/window/ExploreOnDeviceWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace mirvak::test {
namespace {

using testing::Contains;
using testing::Not;

// What the recogniser heard in each meeting.
const std::vector<std::vector<std::string>> heard{
    {"thanks deepak the pricing plan looks right", "deepak will send the pricing update to the team",
     "alice said the customers asked about the pricing"},
    {"hello everyone this is deepak with the pricing numbers", "so the pricing from deepak is final",
     "bob will check the pricing page today"},
    {"we should ask deepak about the pricing for the customers", "the pricing review with deepak is on friday",
     "carol said the pricing page is ready"},
};

class ExploreOnDeviceUnlistedNameWindowTest : public ExploreOnDeviceWindowFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(EnglishWordList::system().spellings("deepak"), EnglishWordList::Spellings{});
        ASSERT_NO_FATAL_FAILURE(launchOnHeard("Pricing call", heard));
    }
};

TEST_F(ExploreOnDeviceUnlistedNameWindowTest, PeopleListsTheNameAndTopicsDoNot) {
    // What the transcripts hold: the name written as a name wherever it is
    // said.
    EXPECT_THAT(stored, Contains("Thanks Deepak the pricing plan looks right."));
    EXPECT_THAT(stored, Contains("Deepak will send the pricing update to the team."));
    EXPECT_THAT(stored, Contains("Hello everyone this is Deepak with the pricing numbers."));
    EXPECT_THAT(stored, Contains("We should ask Deepak about the pricing for the customers."));
    EXPECT_THAT(stored, Contains("The pricing review with Deepak is on Friday."));

    std::set<std::string> names;
    ASSERT_NO_FATAL_FAILURE(
        openUntilListed(ExploreFeature::people, names, [](const auto& listed) { return listed.contains("Deepak"); }));
    screenshot("real-explore-on-device-unlisted-name-people.png");

    std::set<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(
        openUntilListed(ExploreFeature::topics, titles, [](const auto& listed) { return listed.contains("pricing"); }));
    EXPECT_THAT(titles, Not(Contains("deepak")));
    EXPECT_THAT(titles, Not(Contains("Deepak")));
    screenshot("real-explore-on-device-unlisted-name-topics.png");
}

} // namespace
} // namespace mirvak::test
