// Glossary in the real window when every transcript comes from the
// on-device recogniser: three meetings whose passages are written as the
// recogniser hears them (lower-case words, no punctuation), then written
// out by the transcription step's casing. Nairobi and Helsinki, cities the
// word tagger does not know, and Pfizer, a company it does not know, are
// said in every meeting, the company where the speaker says they work
// there. Explore's Glossary lists the two cities as places and the company
// as an organisation, and the selected city's detail says "Place". A
// screenshot is kept.
#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "tests/Mirvak/shell/window/ExploreOnDeviceWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QLabel>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace mirvak::test {
namespace {

using testing::Contains;

// What the recogniser heard in each meeting.
const std::vector<std::vector<std::string>> heard{
    {"the team in nairobi finished the pricing review", "i work at pfizer on the pricing page",
     "the helsinki office wants the pricing update"},
    {"we met the customers in nairobi about pricing", "she's from pfizer and she runs the audit",
     "what did helsinki say about the pricing"},
    {"thanks everyone the nairobi launch is on track", "i used to work at pfizer before",
     "the pricing page is ready for helsinki"},
};

class ExploreOnDevicePlacesWindowTest : public ExploreOnDeviceWindowFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(launchOnHeard("Field office call", heard)); }
};

TEST_F(ExploreOnDevicePlacesWindowTest, CitiesArePlacesAndAnEmployerAnOrganisation) {
    // What the transcripts hold: the names written with capitals.
    EXPECT_THAT(stored, Contains("The team in Nairobi finished the pricing review."));
    EXPECT_THAT(stored, Contains("I work at Pfizer on the pricing page."));
    EXPECT_THAT(stored, Contains("What did Helsinki say about the pricing?"));

    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::glossary)));
    ExploreGlossaryView* glossary = nullptr;
    std::map<std::string, ExploreEntityKind> kinds;
    std::string nairobi;
    ASSERT_TRUE(serveUntil([&] {
        glossary = shownPage<ExploreGlossaryView>();
        if (!glossary) {
            return false;
        }
        kinds.clear();
        for (const ExploreGlossaryTerm* term : glossary->visibleTerms()) {
            kinds[term->term] = term->kind;
            if (term->term == "Nairobi") {
                nairobi = term->key;
            }
        }
        return kinds.contains("Nairobi") && kinds.contains("Helsinki") && kinds.contains("Pfizer");
    })) << kinds.size()
        << " terms";
    EXPECT_EQ(kinds.at("Nairobi"), ExploreEntityKind::place);
    EXPECT_EQ(kinds.at("Helsinki"), ExploreEntityKind::place);
    EXPECT_EQ(kinds.at("Pfizer"), ExploreEntityKind::organization);

    // The detail of the selected city: its title and, beside it, its kind.
    glossary->select(nairobi);
    std::string badge;
    ASSERT_TRUE(serveUntil([&] {
        for (const QLabel* title : glossary->findChildren<QLabel*>("glossaryTermTitle")) {
            const auto* kind = title->parentWidget()->findChild<ExploreBadge*>("glossaryKindBadge");
            if (title->isVisible() && title->text() == "Nairobi" && kind) {
                badge = kind->text().toStdString();
                return true;
            }
        }
        return false;
    })) << "the detail of Nairobi";
    EXPECT_EQ(badge, "Place");
    screenshot("real-explore-on-device-places.png");
}

} // namespace
} // namespace mirvak::test
