// The recorder's side of the desktop's search: carrying out what a picked
// result or a continued search asks for.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/recorder/MirvakProblem.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"

#include <algorithm>

namespace mirvak {

namespace {

// Identifiers are ASCII; the index may hand one back in another case than
// the manifest stores.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

bool RecorderStore::openDesktopSearchRoute(const DesktopSearchActivityRoute& route) {
    switch (route.kind) {
    case DesktopSearchActivityRoute::Kind::meeting: {
        // A result picked while Mirvak was closed arrives before the
        // library is listed: it opens once the rows are there.
        if (!archiveLoaded()) {
            whenArchiveLoaded([this, route] { openDesktopSearchRoute(route); });
            return true;
        }
        // The lookup comes first: a meeting that is gone says so even while
        // recording.
        const ArchiveEntry* found = nullptr;
        for (const ArchiveEntry& entry : entries()) {
            if (sameIgnoringCase(entry.id(), route.text)) {
                found = &entry;
                break;
            }
        }
        if (!found) {
            setProblem(MirvakProblem::make(
                "Meeting Not Found", "This meeting is no longer in Mirvak\u2019s archive. It may have been moved to Trash."));
            if (desktopSearch().isEnabled()) {
                desktopSearch().removeMeeting(route.text);
            }
            return false;
        }
        const ArchiveEntry entry = *found;
        const std::string& title = entry.meeting.title();
        if (isRecording()) {
            setProblem(MirvakProblem::make("Can\u2019t Open Meeting", "Finish the current recording before opening \u201c"
                                                                          + title + "\u201d from the desktop search."));
            return false;
        }
        openReview(entry);
        if (selection() == entry.id()) {
            return true;
        }
        setProblem(MirvakProblem::make("Can\u2019t Open Meeting", "Finish the current change in Mirvak, then open \u201c"
                                                                      + title + "\u201d from the desktop search again."));
        return false;
    }
    case DesktopSearchActivityRoute::Kind::search:
        if (isRecording()) {
            setProblem(
                MirvakProblem::make("Can\u2019t Search Meetings", "Finish the current recording before searching your meetings."));
            return false;
        }
        setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
        showArchive();
        scheduleSearch(true);
        loadOrganization();
        setSearch(route.text);
        return true;
    }
    return false;
}

} // namespace mirvak
