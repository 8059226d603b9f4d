// People, Glossary and Topics in the real window when every transcript
// comes from the on-device recogniser: three meetings whose passages are
// written as the recogniser hears them (lower-case words, no punctuation),
// then written out by the transcription step's casing over the library's
// own names. Alice, Bob and Carol are
// said in every meeting and Berlin and Google in all three; Explore's People
// page lists the three people, Glossary the place and the organisation, and
// Topics "pricing" but none of the names. A screenshot of each page is kept.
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
    {"alice will share the pricing plan with the team in berlin", "thanks bob the numbers from google look right",
     "carol said the berlin office wants the pricing update"},
    {"alice asked about pricing for the customers in berlin", "bob can you send the google contract today",
     "thanks carol i'll check the pricing with google", "what did google say about the pricing"},
    {"thanks alice the berlin launch is on track", "carol said the pricing page is ready",
     "bob's team signed the google deal in berlin"},
};

class ExploreOnDeviceNamesWindowTest : public ExploreOnDeviceWindowFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(launchOnHeard("Partner call", heard)); }
};

TEST_F(ExploreOnDeviceNamesWindowTest, PeopleGlossaryAndTopicsFromOnDeviceTranscripts) {
    // What the transcripts hold: sentences.
    EXPECT_THAT(stored, Contains("Thanks Bob the numbers from Google look right."));
    EXPECT_THAT(stored, Contains("Bob can you send the Google contract today."));
    EXPECT_THAT(stored, Contains("What did Google say about the pricing?"));
    EXPECT_THAT(stored, Contains("Thanks Carol I'll check the pricing with Google."));

    std::set<std::string> names;
    ASSERT_NO_FATAL_FAILURE(
        openUntilListed(ExploreFeature::people, names, [](const auto& listed) { return listed.size() >= 3; }));
    EXPECT_THAT(names, IsSupersetOf({"Alice", "Bob", "Carol"}));
    screenshot("real-explore-on-device-people.png");

    std::set<std::string> terms;
    ASSERT_NO_FATAL_FAILURE(openUntilListed(ExploreFeature::glossary, terms, [](const auto& listed) {
        return listed.contains("Berlin") && listed.contains("Google");
    }));
    screenshot("real-explore-on-device-glossary.png");

    std::set<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(
        openUntilListed(ExploreFeature::topics, titles, [](const auto& listed) { return listed.contains("pricing"); }));
    for (const char* name : {"alice", "bob", "carol", "Alice", "Bob", "Carol"}) {
        EXPECT_THAT(titles, Not(Contains(name)));
    }
    screenshot("real-explore-on-device-topics.png");
}

} // namespace
} // namespace mirvak::test
