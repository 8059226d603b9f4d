// Linking a finished meeting to its calendar event (a member of Archive).

#include "MirvakCore/archive/library/manifest/MeetingManifestFile.h"
#include "MirvakCore/archive/library/manifest/MeetingTitle.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr auto notRegularManifest = "The meeting manifest must be a regular file.";
constexpr auto unfinishedMeeting = "Finish recording before changing its calendar event.";

// The title the event gives the meeting, when every condition for taking
// it holds; a title the title rule refuses is simply not taken.
std::optional<std::string> eventTitle(const Meeting& meeting, const std::optional<CalendarEvent>& event,
                                      const std::optional<std::string>& expectedTitle, bool useEventTitle) {
    if (!useEventTitle || !event || meeting.titleEditedByUser == true || !expectedTitle ||
        *expectedTitle != meeting.title()) {
        return std::nullopt;
    }
    try {
        return MeetingTitle::validated(event->title);
    } catch (const CatalogError&) {
        return std::nullopt;
    }
}

} // namespace

Meeting Archive::setCalendarEvent(const fs::path& folder, std::string_view meetingID,
                                  const std::optional<CalendarEvent>& event, bool automatic,
                                  const std::optional<std::string>& expectedTitle, bool useEventTitle,
                                  const std::function<void()>& checkCancellation) const {
    const fs::path meetingFolder = standardized(folder);
    validateMeetingFolder(meetingFolder);

    const fs::path manifest = meetingFolder / "manifest.json";
    MeetingManifestFile::requireOwn(manifest, notRegularManifest);
    const std::string original = MeetingManifestFile::read(manifest, notRegularManifest);
    Meeting meeting = Meeting::fromJSON(json::parse(original));

    if (meeting.id() != meetingID || !isStopped(meeting.state)) {
        throw CatalogError::invalid(unfinishedMeeting);
    }
    if (automatic && (meeting.calendarLinkReviewed == true || meeting.calendarEvent)) {
        return meeting;
    }

    // The stored object is edited rather than the decoded meeting written
    // back, so keys this version does not know survive the link.
    nlohmann::json object = json::parse(original);
    if (!object.is_object()) {
        throw CatalogError::invalid("Invalid meeting manifest.");
    }
    if (event) {
        object["calendarEvent"] = *event;
    } else {
        object.erase("calendarEvent");
    }
    if (!automatic) {
        object["calendarLinkReviewed"] = true;
        meeting.calendarLinkReviewed = true;
    }
    if (const std::optional<std::string> title = eventTitle(meeting, event, expectedTitle, useEventTitle)) {
        object["title"] = *title;
        meeting = meeting.withTitle(*title);
    }
    const std::string updated = json::pretty(object);

    if (checkCancellation) {
        checkCancellation();
    }
    if (MeetingManifestFile::read(manifest, notRegularManifest) != original) {
        throw CatalogError::invalid("The meeting changed. Reload it and try again.");
    }
    writeFileAtomically(manifest, updated);
    meeting.calendarEvent = event;
    return meeting;
}

} // namespace mirvak
