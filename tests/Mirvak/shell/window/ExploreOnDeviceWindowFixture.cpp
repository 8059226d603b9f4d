#include "tests/Mirvak/shell/window/ExploreOnDeviceWindowFixture.h"

#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreTopicsView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"

namespace mirvak::test {

namespace fs = std::filesystem;

void ExploreOnDeviceWindowFixture::launchOnHeard(const std::string& title,
                                                 const std::vector<std::vector<std::string>>& heard) {
    for (std::size_t index = 0; index < heard.size(); ++index) {
        std::vector<fs::path> others;
        for (const Written& earlier : meetings_) {
            others.push_back(earlier.folder);
        }
        const TranscriptCasing casing(EnglishWordList::system(),
                                      TranscriptCasing::libraryNames(folder.path() / "not-yet", others));
        std::vector<TranscriptUtterance> utterances;
        for (const std::string& passage : heard[index]) {
            utterances.push_back({"u" + std::to_string(utterances.size() + 1), 0, 1, passage, std::nullopt,
                                  std::nullopt});
        }
        casing.apply(utterances);
        std::vector<std::string> written;
        for (const TranscriptUtterance& utterance : utterances) {
            written.push_back(utterance.text);
            stored.push_back(utterance.text);
        }
        meetings_.push_back(addTranscribedMeeting(title + " " + std::to_string(index + 1),
                                                  Date{fixedStart - 86400.0 * 3 * static_cast<double>(index)},
                                                  written));
    }
    ASSERT_NO_FATAL_FAILURE(launch(heard.size()));
    window->resize(1400, 900);
    store->showArchive();
}

std::set<std::string> ExploreOnDeviceWindowFixture::shownPeople() const {
    std::set<std::string> names;
    if (const auto* people = shownPage<ExplorePeopleView>()) {
        for (const ExplorePerson* person : people->visiblePeople()) {
            names.insert(person->name);
        }
    }
    return names;
}

std::set<std::string> ExploreOnDeviceWindowFixture::shownTerms() const {
    std::set<std::string> terms;
    if (const auto* glossary = shownPage<ExploreGlossaryView>()) {
        for (const ExploreGlossaryTerm* term : glossary->visibleTerms()) {
            terms.insert(term->term);
        }
    }
    return terms;
}

std::set<std::string> ExploreOnDeviceWindowFixture::shownTopics() const {
    std::set<std::string> titles;
    if (const auto* topics = shownPage<ExploreTopicsView>()) {
        for (const ExploreTopic* topic : topics->visibleTopics()) {
            titles.insert(topic->title);
        }
    }
    return titles;
}

} // namespace mirvak::test
