#pragma once

#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/catalog/SharedArchiveEntries.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <functional>
#include <memory>
#include <vector>

namespace mirvak {

// What the calendar view hands the view of its period: the rows (shared,
// so blocks and groups may point into them while the view shows them),
// the selected date (the day view shows its day), the calendar, the two
// actions, the meeting menu's environment and the clock that says which
// day is today.
struct ArchiveCalendarInputs {
    SharedArchiveEntries entries;
    Date selectedDate;
    ZonedCalendar calendar = ZonedCalendar::current();
    // Opens a day in the day period (month and week).
    std::function<void(Date)> showDay;
    std::function<void(const ArchiveEntry&)> open;
    MeetingContextMenu::Environment environment;
    std::function<Date()> now = Date::now;
    double pointsPerHour = 76; // week and day
    double timeGutter = 80;    // day

    const SharedArchiveEntries& rows() const { return entries; }
};

} // namespace mirvak
