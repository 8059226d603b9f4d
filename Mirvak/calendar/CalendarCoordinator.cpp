#include "Mirvak/calendar/CalendarCoordinator.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

namespace mirvak {

Meeting CalendarCoordinator::setCalendarEvent(const Archive& archive, const std::filesystem::path& folder,
                                              const std::string& meetingID, const CalendarEvent& event,
                                              bool automatic, const std::optional<std::string>& expectedTitle,
                                              bool useEventTitle) {
    (void)archive;
    (void)folder;
    (void)meetingID;
    (void)event;
    (void)automatic;
    (void)expectedTitle;
    (void)useEventTitle;
    // With every calendar off nothing is ever matched, so nothing reaches
    // this; a subclass with calendars writes the link.
    throw CatalogError::invalid("Calendar links cannot be written without a calendar.");
}

} // namespace mirvak
