// A person whose name the English word list does not hold, in the real
// window, when every transcript comes from the on-device recogniser: three
// meetings whose passages are written as the recogniser hears them, then
// written out by the transcription step's casing over the library's own
// names, which hold nobody of that name. Deepak is thanked, introduced and
// asked for in the meetings, and also named where no name's place tells
// him from a word; Explore's People page lists him, and Topics lists
// "pricing" but not him. A screenshot of each page is kept.
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreTopicsView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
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

class ExploreOnDeviceUnlistedNameWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(EnglishWordList::system().spellings("deepak"), EnglishWordList::Spellings{});
        for (std::size_t index = 0; index < heard.size(); ++index) {
            addOnDeviceMeeting("Pricing call " + std::to_string(index + 1),
                               Date{fixedStart - 86400.0 * 3 * static_cast<double>(index)}, heard[index]);
        }
        ASSERT_NO_FATAL_FAILURE(launch(heard.size()));
        window->resize(1400, 900);
        store->showArchive();
    }

    // A meeting whose one transcript is the on-device recogniser's, written
    // out as the transcription step writes a transcript, with the names of
    // the meetings before it.
    void addOnDeviceMeeting(const std::string& title, Date startedAt, const std::vector<std::string>& passages) {
        std::vector<fs::path> others;
        for (const Written& earlier : meetings) {
            others.push_back(earlier.folder);
        }
        const TranscriptCasing casing(EnglishWordList::system(),
                                      TranscriptCasing::libraryNames(folder.path() / "not-yet", others));
        std::vector<TranscriptUtterance> utterances;
        for (const std::string& passage : passages) {
            utterances.push_back({"u" + std::to_string(utterances.size() + 1), 0, 1, passage, std::nullopt,
                                  std::nullopt});
        }
        casing.apply(utterances);
        std::vector<std::string> written;
        for (const TranscriptUtterance& utterance : utterances) {
            written.push_back(utterance.text);
            stored.push_back(utterance.text);
        }
        meetings.push_back(addTranscribedMeeting(title, startedAt, written));
    }

    std::vector<Written> meetings;
    std::vector<std::string> stored;
};

TEST_F(ExploreOnDeviceUnlistedNameWindowTest, PeopleListsTheNameAndTopicsDoNot) {
    // What the transcripts hold: the name written as a name wherever it is
    // said.
    EXPECT_THAT(stored, Contains("Thanks Deepak the pricing plan looks right."));
    EXPECT_THAT(stored, Contains("Deepak will send the pricing update to the team."));
    EXPECT_THAT(stored, Contains("Hello everyone this is Deepak with the pricing numbers."));
    EXPECT_THAT(stored, Contains("We should ask Deepak about the pricing for the customers."));
    EXPECT_THAT(stored, Contains("The pricing review with Deepak is on Friday."));

    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::people)));
    std::set<std::string> names;
    ASSERT_TRUE(serveUntil([&] {
        auto* people = window->findChild<ExplorePeopleView*>();
        if (!people || !people->isVisible()) {
            return false;
        }
        names.clear();
        for (const ExplorePerson* person : people->visiblePeople()) {
            names.insert(person->name);
        }
        return names.contains("Deepak");
    })) << names.size()
        << " people";
    screenshot("real-explore-on-device-unlisted-name-people.png");

    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::topics)));
    std::set<std::string> titles;
    ASSERT_TRUE(serveUntil([&] {
        auto* topics = window->findChild<ExploreTopicsView*>();
        if (!topics || !topics->isVisible()) {
            return false;
        }
        titles.clear();
        for (const ExploreTopic* topic : topics->visibleTopics()) {
            titles.insert(topic->title);
        }
        return titles.contains("pricing");
    })) << titles.size()
        << " topics";
    EXPECT_THAT(titles, Not(Contains("deepak")));
    EXPECT_THAT(titles, Not(Contains("Deepak")));
    screenshot("real-explore-on-device-unlisted-name-topics.png");
}

} // namespace
} // namespace mirvak::test
