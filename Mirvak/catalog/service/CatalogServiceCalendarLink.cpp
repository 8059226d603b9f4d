// The one writer of a meeting's calendar link: the recorder's automatic link
// after a recording and the user's link or unlink by hand.

#include "Mirvak/catalog/service/CatalogService.h"

namespace mirvak {

namespace fs = std::filesystem;

std::future<ArchiveEntry> CatalogService::setCalendarEvent(fs::path folder, std::string meetingID,
                                                           std::optional<CalendarEvent> event, bool automatic,
                                                           std::optional<std::string> expectedTitle,
                                                           bool useEventTitle, std::stop_token stop) {
    return perform(std::move(stop), [this, folder = std::move(folder), meetingID = std::move(meetingID),
                                     event = std::move(event), automatic, expectedTitle = std::move(expectedTitle),
                                     useEventTitle](const Cancellation& cancellation) {
        return setCalendarEventNow(folder, meetingID, event, automatic, expectedTitle, useEventTitle, cancellation);
    });
}

ArchiveEntry CatalogService::setCalendarEventNow(const fs::path& folder, const std::string& meetingID,
                                                 const std::optional<CalendarEvent>& event, bool automatic,
                                                 const std::optional<std::string>& expectedTitle, bool useEventTitle,
                                                 const Cancellation& cancellation) {
    cancellation.check();
    Meeting linked = archive_.setCalendarEvent(folder, meetingID, event, automatic, expectedTitle, useEventTitle,
                                               [&] { cancellation.check(); });
    try {
        upsertNow(linked, folder);
    } catch (const std::exception&) {
        // The link is stored; the catalog catches up at its next refresh.
    }
    return ArchiveEntry(folder, std::move(linked));
}

} // namespace mirvak
