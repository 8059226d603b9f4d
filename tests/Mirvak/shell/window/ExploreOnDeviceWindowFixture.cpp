/*
 * Turns lower-case heard passages into cased transcripts, stores them as meetings, launches the
 * window over them and reads back what the Explore pages list. launchOnHeard has to come first,
 * because it fills the library and opens the window that openUntilListed clicks in.
 * openUntilListed then polls shownEntries until the caller's condition holds. The cased text also
 * collects in stored, so a test can check the transcripts apart from the pages. Fatal assertions
 * only leave the current function, so callers wrap these calls in ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/Mirvak/shell/window/ExploreOnDeviceWindowFixture.h"

#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreTopicsView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "tests/support/app/ApplicationOnScreen.h"

namespace mirvak::test {

namespace fs = std::filesystem;

// Meetings are written one at a time, in order, because the casing of each draws on names from the
// ones before it.
void ExploreOnDeviceWindowFixture::launchOnHeard(const std::string& title,
                                                 const std::vector<std::vector<std::string>>& heard,
                                                 const std::vector<std::vector<std::string>>& invited) {
    for (std::size_t index = 0; index < heard.size(); ++index) {
        std::vector<fs::path> others;
        for (const Written& earlier : meetings_) {
            others.push_back(earlier.folder);
        }
        // invited may be shorter than heard: with three meetings and one guest list, index 0 gets
        // that list and 1 and 2 get none.
        const std::vector<std::string> guests = index < invited.size() ? invited[index] : std::vector<std::string>{};
        // The first meeting has no earlier folders to take names from; the third has two. Guests
        // are added by hand, since this meeting is not stored yet.
        std::vector<std::string> names = TranscriptCasing::libraryNames(folder.path() / "not-yet", others);
        names.insert(names.end(), guests.begin(), guests.end());
        const TranscriptCasing casing(EnglishWordList::system(), names);
        std::vector<TranscriptUtterance> utterances;
        for (const std::string& passage : heard[index]) {
            // The size is read before the push, so ids run u1, u2 and so on, starting over in each
            // meeting.
            utterances.push_back({"u" + std::to_string(utterances.size() + 1), 0, 1, passage, std::nullopt,
                                  std::nullopt});
        }
        // Changes the texts in place, so it must run before they are copied below.
        casing.apply(utterances);
        std::vector<Said> written;
        for (const TranscriptUtterance& utterance : utterances) {
            written.push_back({utterance.text});
            stored.push_back(utterance.text);
        }
        const std::string name = title + " " + std::to_string(index + 1);
        // Later indexes lie further back: index 0 starts at fixedStart, index 2 six days (518400
        // seconds) earlier.
        meetings_.push_back(addTranscribedMeeting(
            name, Date{fixedStart - 86400.0 * 3 * static_cast<double>(index)}, written, [&](Meeting& meeting) {
                if (guests.empty()) {
                    return;
                }
                std::vector<CalendarAttendee> attendees;
                for (const std::string& guest : guests) {
                    attendees.push_back({guest, std::nullopt, false});
                }
                // The event spans 30 minutes from the meeting's start, and the numbered name keeps
                // its id distinct within the library.
                meeting.calendarEvent = CalendarEvent::make(
                    "event-" + name, CalendarProvider::google, "primary", name, meeting.startedAt,
                    Date{meeting.startedAt.secondsSince1970 + 1800}, attendees, std::nullopt, std::nullopt,
                    std::nullopt, true, false, false);
            }));
    }
    // The library must be complete by now. If launch fails, this returns before window and store
    // are used.
    ASSERT_NO_FATAL_FAILURE(launch(heard.size()));
    window->resize(1400, 900);
    store->showArchive();
}

// listed is overwritten on every poll, so after a timeout it still holds the last reading, whose
// size goes into the failure message.
void ExploreOnDeviceWindowFixture::openUntilListed(ExploreFeature feature, std::set<std::string>& listed,
                                                   const std::function<bool(const std::set<std::string>&)>& enough) {
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(feature)));
    ASSERT_TRUE(serveUntil([&] {
        listed = shownEntries(feature);
        return enough(listed);
    })) << listed.size()
        << " listed on " << toString(feature);
}

// A page that is not shown yet gives an empty set, which lets the caller keep polling. Entries
// with equal names collapse into one.
std::set<std::string> ExploreOnDeviceWindowFixture::shownEntries(ExploreFeature feature) const {
    std::set<std::string> entries;
    switch (feature) {
    case ExploreFeature::people:
        if (const auto* people = shownPage<ExplorePeopleView>()) {
            for (const ExplorePerson* person : people->visiblePeople()) {
                entries.insert(person->name);
            }
        }
        break;
    case ExploreFeature::glossary:
        if (const auto* glossary = shownPage<ExploreGlossaryView>()) {
            for (const ExploreGlossaryTerm* term : glossary->visibleTerms()) {
                entries.insert(term->term);
            }
        }
        break;
    case ExploreFeature::topics:
        if (const auto* topics = shownPage<ExploreTopicsView>()) {
            for (const ExploreTopic* topic : topics->visibleTopics()) {
                entries.insert(topic->title);
            }
        }
        break;
    default:
        // FAIL() would not compile here, as it returns without a value; ADD_FAILURE records the
        // failure and carries on.
        ADD_FAILURE() << "no list of " << toString(feature) << " to read";
        break;
    }
    return entries;
}

} // namespace mirvak::test
