/*
 * Gives each calendar period its raw text, its title and the step it moves by. Parsing compares
 * against toString for every period in the list, so the two directions can't drift apart. Moving a
 * date first asks stepComponent for the unit, then lets the calendar do the arithmetic.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarPeriod.h"

#include "MirvakCore/platform/ZonedCalendar.h"

namespace mirvak {

std::string_view toString(ArchiveCalendarPeriod period) {
    switch (period) {
    case ArchiveCalendarPeriod::month:
        return "month";
    case ArchiveCalendarPeriod::week:
        return "week";
    case ArchiveCalendarPeriod::day:
        return "day";
    }
    // Reached only by a value outside the enum, such as one cast from an unknown integer.
    return "month";
}

std::optional<ArchiveCalendarPeriod> parseArchiveCalendarPeriod(std::string_view raw) {
    for (ArchiveCalendarPeriod period : allArchiveCalendarPeriods) {
        // The match is exact and case counts: "week" parses, while "Week", which is the title,
        // gives nothing.
        if (toString(period) == raw) {
            return period;
        }
    }
    return std::nullopt;
}

std::string_view archiveCalendarPeriodTitle(ArchiveCalendarPeriod period) {
    switch (period) {
    case ArchiveCalendarPeriod::month:
        return "Month";
    case ArchiveCalendarPeriod::week:
        return "Week";
    case ArchiveCalendarPeriod::day:
        return "Day";
    }
    return "Month";
}

ArchiveCalendarStep stepComponent(ArchiveCalendarPeriod period) {
    switch (period) {
    case ArchiveCalendarPeriod::month:
        return ArchiveCalendarStep::month;
    case ArchiveCalendarPeriod::week:
        return ArchiveCalendarStep::weekOfYear;
    case ArchiveCalendarPeriod::day:
        return ArchiveCalendarStep::day;
    }
    return ArchiveCalendarStep::day;
}

// A negative value moves back: week with -1 becomes addingWeeks(date, -1). An empty answer from
// the calendar is passed on as it is.
std::optional<Date> movedByPeriod(Date date, ArchiveCalendarPeriod period, int value, const ZonedCalendar& calendar) {
    switch (stepComponent(period)) {
    case ArchiveCalendarStep::month:
        return calendar.addingMonths(date, value);
    case ArchiveCalendarStep::weekOfYear:
        return calendar.addingWeeks(date, value);
    case ArchiveCalendarStep::day:
        return calendar.addingDays(date, value);
    }
    return std::nullopt;
}

} // namespace mirvak
