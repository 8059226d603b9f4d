#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

class ZonedCalendar;
struct Date;

// The span the archive calendar shows at once, in the order of its period
// picker. Raw values are "month", "week" and "day".
enum class ArchiveCalendarPeriod { month,
                                   week,
                                   day };

inline constexpr std::array<ArchiveCalendarPeriod, 3> allArchiveCalendarPeriods{
    ArchiveCalendarPeriod::month, ArchiveCalendarPeriod::week, ArchiveCalendarPeriod::day};

std::string_view toString(ArchiveCalendarPeriod period);
// Exactly one of the three raw values; nothing for any other text.
std::optional<ArchiveCalendarPeriod> parseArchiveCalendarPeriod(std::string_view raw);
// "Month", "Week", "Day": the picker's segments.
std::string_view archiveCalendarPeriodTitle(ArchiveCalendarPeriod period);

// What one step of the previous and next buttons adds: a calendar month,
// a week or a day.
enum class ArchiveCalendarStep { month,
                                 weekOfYear,
                                 day };
ArchiveCalendarStep stepComponent(ArchiveCalendarPeriod period);

// `date` moved by `value` steps of the period's component on the calendar's
// clock, nothing wrapped: a month from 31 January is the last day of
// February, a day across a clock change keeps the time of day. Nothing
// when the calendar cannot compute it.
std::optional<Date> movedByPeriod(Date date, ArchiveCalendarPeriod period, int value, const ZonedCalendar& calendar);

} // namespace mirvak
