#pragma once

#include "Mirvak/catalog/SharedArchiveEntries.h"
#include "MirvakCore/platform/Date.h"

#include <string>
#include <utility>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// The archive rows of one day of the month grid: `day` is the day's first
// moment. The rows point into the list the groups were made from and are
// valid while it is.
struct ArchiveDayGroup {
    Date day;
    std::vector<const ArchiveEntry*> entries;
};

// The calendar arithmetic behind the archive calendar, apart from any
// drawing: rows placed as blocks on a day's time axis with overlapping
// blocks side by side, the days of a week and of a month grid, the
// weekday header and the month grid's rows per day. Every function takes
// the rows and a calendar (zone, locale, first weekday) and returns plain
// values; none keeps state, none fails: what the calendar cannot compute
// is left out. Days are never assumed to last 24 hours.
//
// Two orders are used. Start order: meeting start ascending, then meeting
// id ascending (plain text), then input order. Layout order of events: `y`
// ascending, then `clippedStart`, then meeting id, then input order.
struct ArchiveCalendarLayout {
    // One block. The rows point into the list the day was laid out from.
    struct Event {
        const ArchiveEntry* entry = nullptr;
        // The later of the meeting's start and the day's start.
        Date clippedStart;
        // Seconds of the meeting inside the day, never negative.
        double clippedDuration = 0;
        // Points from the top of the day.
        double y = 0;
        double height = 0;
        // The block's column in its overlap cluster, and the cluster's
        // number of columns (at least 1).
        int column = 0;
        int columnCount = 1;
        const std::string& id() const { return entry->id(); }
    };

    struct Day {
        // [start, end) of the calendar day: 23 or 25 hours on clock changes.
        std::pair<Date, Date> interval;
        // One mark per elapsed hour from the day's start (not wall-clock
        // hours): 23, 24 or 25 of them.
        std::vector<Date> hourStarts;
        double height = 0;
        // In layout order, columns assigned.
        std::vector<Event> events;
        double length() const { return interval.second.secondsSince1970 - interval.first.secondsSince1970; }
    };

    // The scale a points-per-hour value stands for: 0, negative and NaN
    // values count as 1 point per hour.
    static double sanitizedPointsPerHour(double pointsPerHour);

    // The day holding `date`: its hour marks, its height at the scale and
    // a block for each row that touches it, at least `minimumEventHeight`
    // tall, moved up where it would run past the day's end, in columns by
    // overlap of the drawn blocks (blocks that only touch are apart).
    static Day day(Date date, const SharedArchiveEntries& entries, const ZonedCalendar& calendar,
                   double pointsPerHour, double minimumEventHeight);
    // The rows that touch the day holding `date`, in start order. A meeting
    // that ends at midnight is not part of the next day; a zero-length one
    // that starts at midnight belongs to the day beginning then.
    static std::vector<const ArchiveEntry*> entries(Date on, const SharedArchiveEntries& from,
                                                    const ZonedCalendar& calendar);
    // Columns of events already in layout order: a cluster is a run of
    // blocks each of which begins above the lowest bottom before it.
    static void assignColumns(std::vector<Event>& events);
    // Up to seven days from the first day of the calendar week holding
    // `date`.
    static std::vector<Date> weekDays(Date containing, const ZonedCalendar& calendar);
    // The month grid of `date`'s month: whole weeks from the calendar's
    // first weekday, 28, 35 or 42 days, the neighbouring months' days
    // included.
    static std::vector<Date> monthGridDays(Date date, const ZonedCalendar& calendar);
    // Seven short weekday names, the calendar's first weekday first.
    static std::vector<std::string> weekdaySymbols(const ZonedCalendar& calendar);
    // One group per grid day of `date`'s month, in grid order; a meeting
    // over midnight is in each day it touches, rows outside the grid and
    // rows whose start is not finite in none.
    static std::vector<ArchiveDayGroup> monthGroups(const SharedArchiveEntries& entries, Date date,
                                                    const ZonedCalendar& calendar);
    // The rows in start order.
    static std::vector<const ArchiveEntry*> startOrdered(const SharedArchiveEntries& entries);
};

} // namespace mirvak
