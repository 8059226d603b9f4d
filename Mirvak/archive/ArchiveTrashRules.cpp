/*
 * Derives what the Trash screen shows from values passed in, holding no state of its own. Page
 * choice, title search and date format are handed to helpers shared with other lists, so a change
 * there changes this screen too.
 */
#include "Mirvak/archive/ArchiveTrashRules.h"

#include "Mirvak/catalog/CollectionsViewRules.h"

namespace mirvak {

ArchiveTrashRules::Content ArchiveTrashRules::content(bool trashIsEmpty, bool organizationLoaded) {
    return listBody(trashIsEmpty, organizationLoaded);
}

std::vector<ArchiveEntry> ArchiveTrashRules::filter(const std::vector<ArchiveEntry>& trash, const std::string& search,
                                                    const std::string& locale) {
    // The membership list of a collection searches titles by the same rule.
    return CollectionsViewRules::membershipFilter(trash, search, locale);
}

std::string ArchiveTrashRules::subtitle(const ArchiveEntry& entry, const std::string& locale,
                                        const std::string& timeZone) {
    // An empty locale selects the duration overload without arguments, not a call with an empty
    // name.
    return CollectionsViewRules::rowDate(entry.meeting.startedAt, locale, timeZone) + " \u00B7 " +
           (locale.empty() ? entry.durationText() : entry.durationText(locale));
}

bool ArchiveTrashRules::canRestore(const std::optional<std::string>& restoringMeetingID, bool isTrashingMeeting,
                                   bool isRecording) {
    return !restoringMeetingID && !isTrashingMeeting && !isRecording;
}

bool ArchiveTrashRules::isRestoring(const ArchiveEntry& entry, const std::optional<std::string>& restoringMeetingID) {
    // Tests for a running restore before reading its ID, then compares it with the folder path as
    // exact text.
    return restoringMeetingID && *restoringMeetingID == entry.directory.string();
}

} // namespace mirvak
