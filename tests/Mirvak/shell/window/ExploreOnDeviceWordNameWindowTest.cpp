// Names that are also ordinary words in the real window, when every
// transcript comes from the on-device recogniser: two meetings whose
// passages are written as the recogniser hears them, then written out by
// the transcription step's casing. Miles and Hope are addressed and spoken
// of, and the same words are said as a distance and as a verb. The
// transcripts write the names as names and the words as words; Explore's
// People page lists both people, and Topics lists "route" but neither
// name, though "miles" is said as a distance too. A screenshot of each
// page is kept.
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "tests/Mirvak/shell/window/ExploreOnDeviceWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace mirvak::test {
namespace {

using testing::Contains;
using testing::IsSupersetOf;
using testing::Not;

// What the recogniser heard in each meeting.
const std::vector<std::vector<std::string>> heard{
    {"well miles can you check the route", "the office is two miles away from the route",
     "thanks hope can you send the route notes", "we all hope so but hope is not a plan",
     "miles said the route is ready"},
    {"thanks miles the route looks right", "we walked miles to get there on the new route",
     "so hope can you book the route review", "we should ask hope about the route"},
};

class ExploreOnDeviceWordNameWindowTest : public ExploreOnDeviceWindowFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(launchOnHeard("Route call", heard)); }
};

TEST_F(ExploreOnDeviceWordNameWindowTest, TheWordsStayWordsAndTheNamesAreNoTopics) {
    EXPECT_THAT(stored, Contains("Well Miles can you check the route?"));
    EXPECT_THAT(stored, Contains("The office is two miles away from the route."));
    EXPECT_THAT(stored, Contains("We all hope so but hope is not a plan."));
    EXPECT_THAT(stored, Contains("Miles said the route is ready."));
    EXPECT_THAT(stored, Contains("We walked miles to get there on the new route."));
    EXPECT_THAT(stored, Contains("We should ask Hope about the route."));

    std::set<std::string> names;
    ASSERT_NO_FATAL_FAILURE(openUntilListed(ExploreFeature::people, names, [](const auto& listed) {
        return listed.contains("Miles") && listed.contains("Hope");
    }));
    screenshot("real-explore-on-device-word-names-people.png");

    std::set<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(
        openUntilListed(ExploreFeature::topics, titles, [](const auto& listed) { return listed.contains("route"); }));
    for (const char* name : {"miles", "Miles", "mile", "hope", "Hope"}) {
        EXPECT_THAT(titles, Not(Contains(name)));
    }
    screenshot("real-explore-on-device-word-names-topics.png");
}

} // namespace
} // namespace mirvak::test
