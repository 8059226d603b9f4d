// People, Glossary and Topics in the real window when every transcript
// comes from the on-device recogniser: three meetings whose passages are
// written as the recogniser hears them (lower-case words, no punctuation),
// then written out by the transcription step's casing over the library's
// own names. Alice, Bob and Carol are
// said in every meeting and Berlin and Google in all three; Explore's People
// page lists the three people, Glossary the place and the organisation, and
// Topics "pricing" but none of the names. A screenshot of each page is kept.
#include "Mirvak/explore-views/ExploreGlossaryView.h"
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

class ExploreOnDeviceNamesWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        for (std::size_t index = 0; index < heard.size(); ++index) {
            addOnDeviceMeeting("Partner call " + std::to_string(index + 1),
                               Date{fixedStart - 86400.0 * 3 * static_cast<double>(index)}, heard[index]);
        }
        ASSERT_NO_FATAL_FAILURE(launch(heard.size()));
        window->resize(1400, 900);
        store->showArchive();
    }

    // A meeting whose one transcript is the on-device recogniser's, each
    // passage written out as the transcription step writes it, with the
    // names of the meetings before it.
    void addOnDeviceMeeting(const std::string& title, Date startedAt, const std::vector<std::string>& passages) {
        std::vector<fs::path> others;
        for (const Written& earlier : meetings) {
            others.push_back(earlier.folder);
        }
        const TranscriptCasing casing(EnglishWordList::system(),
                                      TranscriptCasing::libraryNames(folder.path() / "not-yet", others));
        std::vector<std::string> written;
        for (const std::string& passage : passages) {
            written.push_back(casing.passage(passage));
            stored.push_back(written.back());
        }
        meetings.push_back(addTranscribedMeeting(title, startedAt, written));
    }

    std::vector<Written> meetings;
    std::vector<std::string> stored;
};

TEST_F(ExploreOnDeviceNamesWindowTest, PeopleGlossaryAndTopicsFromOnDeviceTranscripts) {
    // What the transcripts hold: sentences.
    EXPECT_THAT(stored, Contains("Thanks Bob the numbers from Google look right."));
    EXPECT_THAT(stored, Contains("Bob can you send the Google contract today."));
    EXPECT_THAT(stored, Contains("What did Google say about the pricing?"));
    EXPECT_THAT(stored, Contains("Thanks Carol I'll check the pricing with Google."));

    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::people)));
    ExplorePeopleView* people = nullptr;
    std::set<std::string> names;
    ASSERT_TRUE(serveUntil([&] {
        people = window->findChild<ExplorePeopleView*>();
        if (!people || !people->isVisible()) {
            return false;
        }
        names.clear();
        for (const ExplorePerson* person : people->visiblePeople()) {
            names.insert(person->name);
        }
        return names.size() >= 3;
    })) << names.size()
        << " people";
    EXPECT_THAT(names, IsSupersetOf({"Alice", "Bob", "Carol"}));
    screenshot("real-explore-on-device-people.png");

    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::glossary)));
    ExploreGlossaryView* glossary = nullptr;
    std::set<std::string> terms;
    ASSERT_TRUE(serveUntil([&] {
        glossary = window->findChild<ExploreGlossaryView*>();
        if (!glossary || !glossary->isVisible()) {
            return false;
        }
        terms.clear();
        for (const ExploreGlossaryTerm* term : glossary->visibleTerms()) {
            terms.insert(term->term);
        }
        return terms.contains("Berlin") && terms.contains("Google");
    })) << terms.size()
        << " terms";
    screenshot("real-explore-on-device-glossary.png");

    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::topics)));
    ExploreTopicsView* topics = nullptr;
    std::set<std::string> titles;
    ASSERT_TRUE(serveUntil([&] {
        topics = window->findChild<ExploreTopicsView*>();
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
    for (const char* name : {"alice", "bob", "carol", "Alice", "Bob", "Carol"}) {
        EXPECT_THAT(titles, Not(Contains(name)));
    }
    screenshot("real-explore-on-device-topics.png");
}

} // namespace
} // namespace mirvak::test
