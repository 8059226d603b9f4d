/*
 * Places archive rows on time axes and calendar grids using elapsed seconds, and asks the calendar
 * for each day's bounds so that clock changes are respected. A day is built in steps: choose the
 * rows that touch it, clip them to it, scale them to points, sort the blocks, then assign columns.
 * The month grid applies the same rules for touching a day to many days at once. Results hold
 * plain pointers into the caller's rows, so those must outlive them.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirvak {

namespace {

constexpr double secondsPerHour = 3600;
constexpr double secondsPerPlainDay = 86400;

double seconds(Date date) { return date.secondsSince1970; }

bool startsBefore(const ArchiveEntry* left, const ArchiveEntry* right) {
    const double a = seconds(left->meeting.startedAt);
    const double b = seconds(right->meeting.startedAt);
    if (a != b) {
        return a < b;
    }
    return left->id() < right->id();
}

// Different starts can share one `y`, because short blocks near the day's end are moved up to the
// same place; the clipped start then keeps them in time order.
bool laidOutBefore(const ArchiveCalendarLayout::Event& left, const ArchiveCalendarLayout::Event& right) {
    if (left.y != right.y) {
        return left.y < right.y;
    }
    if (seconds(left.clippedStart) != seconds(right.clippedStart)) {
        return seconds(left.clippedStart) < seconds(right.clippedStart);
    }
    return left.id() < right.id();
}

// Whether a row touches [start, end): it begins before the end and, when
// it lasts, ends after the start, or when it has no length (or none that
// can be read), begins at or after the start.
bool touches(const ArchiveEntry& entry, double start, double end) {
    // Written as a negation so that a NaN start is rejected too.
    const double begin = seconds(entry.meeting.startedAt);
    if (!(begin < end)) {
        return false;
    }
    const double duration = entry.durationSeconds;
    if (duration > 0) {
        // Strictly greater, so a meeting ending exactly at the day's start is left out.
        return begin + duration > start;
    }
    return begin >= start;
}

// A day given by its first moment: a day after a first moment whose
// midnight a clock change skipped lands later than midnight.
std::optional<Date> dayStart(const ZonedCalendar& calendar, std::optional<Date> day) {
    return day ? calendar.startOfDay(*day) : std::nullopt;
}

void sortStable(std::vector<const ArchiveEntry*>& rows) { std::stable_sort(rows.begin(), rows.end(), startsBefore); }

} // namespace

double ArchiveCalendarLayout::sanitizedPointsPerHour(double pointsPerHour) {
    // std::max would keep a NaN given first; a plain comparison drops it.
    return pointsPerHour > 1 ? pointsPerHour : 1.0;
}

std::vector<const ArchiveEntry*> ArchiveCalendarLayout::startOrdered(const SharedArchiveEntries& entries) {
    std::vector<const ArchiveEntry*> rows;
    rows.reserve(entries.size());
    for (const SharedArchiveEntry& entry : entries) {
        rows.push_back(entry.get());
    }
    sortStable(rows);
    return rows;
}

std::vector<const ArchiveEntry*> ArchiveCalendarLayout::entries(Date on, const SharedArchiveEntries& from,
                                                                const ZonedCalendar& calendar) {
    const auto interval = calendar.dayInterval(on);
    if (!interval) {
        return {};
    }
    const double start = seconds(interval->first);
    const double end = seconds(interval->second);
    std::vector<const ArchiveEntry*> rows;
    for (const SharedArchiveEntry& entry : from) {
        if (touches(*entry, start, end)) {
            rows.push_back(entry.get());
        }
    }
    sortStable(rows);
    return rows;
}

// Greedy placement: each block takes the leftmost column whose last block has ended. Take blocks
// spanning 0-100, 50-80, 80-120 and 110-130. The first gets column 0, the second column 1, the
// third reuses column 1 because 80 <= 80, and the fourth reuses column 0. All four form one
// cluster with a column count of 2. The input must be in layout order, since only the columns'
// current bottoms are remembered.
void ArchiveCalendarLayout::assignColumns(std::vector<Event>& events) {
    std::vector<double> bottoms; // of the current cluster's columns
    double clusterBottom = -std::numeric_limits<double>::infinity();
    std::size_t clusterBegin = 0;
    // The column count is known only once a cluster has ended, so it is written back to all its
    // blocks here. For the first event the range is still empty and nothing is written.
    const auto close = [&](std::size_t end) {
        const int count = std::max<int>(1, static_cast<int>(bottoms.size()));
        for (std::size_t index = clusterBegin; index < end; ++index) {
            events[index].columnCount = count;
        }
    };
    for (std::size_t index = 0; index < events.size(); ++index) {
        Event& event = events[index];
        // A block starting exactly at the cluster's bottom opens a new cluster, so blocks that
        // merely touch keep their full width.
        if (!(clusterBottom > event.y)) {
            close(index);
            bottoms.clear();
            clusterBottom = -std::numeric_limits<double>::infinity();
            clusterBegin = index;
        }
        const double bottom = event.y + event.height;
        const auto free = std::find_if(bottoms.begin(), bottoms.end(), [&](double columnBottom) {
            return columnBottom <= event.y;
        });
        if (free == bottoms.end()) {
            event.column = static_cast<int>(bottoms.size());
            bottoms.push_back(bottom);
        } else {
            event.column = static_cast<int>(free - bottoms.begin());
            *free = bottom;
        }
        clusterBottom = std::max(clusterBottom, bottom);
    }
    // No later block ends the last cluster, so it is closed here.
    close(events.size());
}

ArchiveCalendarLayout::Day ArchiveCalendarLayout::day(Date date, const SharedArchiveEntries& entries,
                                                      const ZonedCalendar& calendar, double pointsPerHour,
                                                      double minimumEventHeight) {
    Day result;
    if (const auto interval = calendar.dayInterval(date)) {
        result.interval = *interval;
    } else {
        // Without an interval from the calendar the grid still gets a plain 24-hour axis, but no
        // blocks, because entries() returns nothing for such a day.
        const Date start = calendar.startOfDay(date).value_or(date);
        result.interval = {start, Date{seconds(start) + secondsPerPlainDay}};
    }
    const double dayStart = seconds(result.interval.first);
    const double length = result.length();
    if (length > 0) {
        // Steps through elapsed time, so a 25-hour day gets 25 marks and an hour repeated by the
        // clock change has two.
        for (double elapsed = 0; elapsed < length; elapsed += secondsPerHour) {
            result.hourStarts.push_back(Date{dayStart + elapsed});
        }
    }
    const double perSecond = sanitizedPointsPerHour(pointsPerHour) / secondsPerHour;
    // At 76 points per hour a 24-hour day is 1824 points tall and a 25-hour day 1900.
    result.height = length > 0 ? perSecond * length : 0;
    const double dayEnd = seconds(result.interval.second);

    for (const ArchiveEntry* entry : ArchiveCalendarLayout::entries(date, entries, calendar)) {
        Event event;
        event.entry = entry;
        const double start = seconds(entry->meeting.startedAt);
        const double clippedStart = start >= dayStart ? start : dayStart;
        // A length that cannot be read counts as none, as it does when the
        // day's rows are chosen.
        const double end = start + (entry->durationSeconds > 0 ? entry->durationSeconds : 0);
        const double clippedEnd = end < dayEnd ? end : dayEnd;
        event.clippedStart = Date{clippedStart};
        event.clippedDuration = clippedEnd - clippedStart >= 0 ? clippedEnd - clippedStart : 0;
        // Height comes before `y`, which depends on it. With a minimum of 30 at 76 points per
        // hour, a 5-minute meeting would be 6.3 tall and becomes 30. Starting at 23:50 on a
        // 1824-point day it would sit at 1811.3 and is moved up to 1794, so `y` does not always
        // match the start time.
        event.height = std::min(std::max(minimumEventHeight, perSecond * event.clippedDuration), result.height);
        event.y = std::min(perSecond * (clippedStart - dayStart), result.height - event.height);
        result.events.push_back(event);
    }
    // Start order is not enough here: meetings carried over from the day before all have `y` 0 and
    // the same clipped start, so their ids decide. assignColumns() relies on this order.
    std::stable_sort(result.events.begin(), result.events.end(), laidOutBefore);
    assignColumns(result.events);
    return result;
}

// A day the calendar cannot compute is skipped, so callers must not assume seven entries.
std::vector<Date> ArchiveCalendarLayout::weekDays(Date containing, const ZonedCalendar& calendar) {
    const auto week = calendar.weekInterval(containing);
    if (!week) {
        return {};
    }
    std::vector<Date> days;
    for (int offset = 0; offset < 7; ++offset) {
        if (const auto day = dayStart(calendar, calendar.addingDays(week->first, offset))) {
            days.push_back(*day);
        }
    }
    return days;
}

std::vector<Date> ArchiveCalendarLayout::monthGridDays(Date date, const ZonedCalendar& calendar) {
    const auto month = calendar.monthInterval(date);
    const auto length = calendar.daysInMonth(date);
    if (!month || !length) {
        return {};
    }
    const auto firstWeekday = calendar.weekday(month->first);
    if (!firstWeekday) {
        return {};
    }
    // Adding 7 before the remainder keeps the result in 0 to 6. With weeks starting on weekday 2,
    // a month starting on weekday 1 has (1 - 2 + 7) % 7 = 6 leading cells.
    const int leading = (*firstWeekday - calendar.firstWeekday() + 7) % 7;
    // Rounds up to whole weeks: 6 leading cells and 31 days give 43 / 7 * 7 = 42, while 28 days
    // with none leading stay at 28.
    const int cells = (leading + *length + 6) / 7 * 7;
    std::vector<Date> days;
    days.reserve(static_cast<std::size_t>(cells));
    for (int cell = 0; cell < cells; ++cell) {
        // Offsets below zero reach into the previous month, and those past its length into the
        // next.
        if (const auto day = dayStart(calendar, calendar.addingDays(month->first, cell - leading))) {
            days.push_back(*day);
        }
    }
    return days;
}

std::vector<std::string> ArchiveCalendarLayout::weekdaySymbols(const ZonedCalendar& calendar) {
    const std::vector<std::string> symbols = calendar.shortWeekdaySymbols();
    // The rotation below indexes modulo 7, so a list of another size is refused rather than read
    // out of range.
    if (symbols.size() != 7) {
        return {};
    }
    std::vector<std::string> ordered;
    for (int index = 0; index < 7; ++index) {
        // Weekdays count from 1 and the symbols from 0. A first weekday of 2 gives the indexes 1
        // to 6, then 0.
        ordered.push_back(symbols[static_cast<std::size_t>((calendar.firstWeekday() - 1 + index) % 7)]);
    }
    return ordered;
}

std::vector<ArchiveDayGroup> ArchiveCalendarLayout::monthGroups(const SharedArchiveEntries& entries, Date date,
                                                                const ZonedCalendar& calendar) {
    // `intervals` and `groups` grow together and share indexes; a day without an interval must be
    // left out of both. The intervals are in ascending order, which the binary search and the
    // early break below need.
    std::vector<std::pair<double, double>> intervals;
    std::vector<ArchiveDayGroup> groups;
    for (Date day : monthGridDays(date, calendar)) {
        if (const auto interval = calendar.dayInterval(day)) {
            intervals.emplace_back(seconds(interval->first), seconds(interval->second));
            groups.push_back(ArchiveDayGroup{interval->first, {}});
        }
    }
    if (intervals.empty()) {
        return {};
    }
    // Going through the rows in start order leaves each group's list in start order without
    // sorting it again.
    for (const ArchiveEntry* entry : startOrdered(entries)) {
        const double start = seconds(entry->meeting.startedAt);
        if (!std::isfinite(start)) {
            continue;
        }
        // The first day ending after the start; the days before it lie
        // wholly before the row.
        const auto first = std::partition_point(intervals.begin(), intervals.end(),
                                                [&](const auto& interval) { return interval.second <= start; });
        const double duration = entry->durationSeconds;
        const double end = start + duration;
        for (auto interval = first; interval != intervals.end(); ++interval) {
            // A meeting from 23:00 to 01:00 lands in both days, but one ending exactly at midnight
            // stays out of the next, as in touches(). A row without length lands only in the day
            // holding its start, because the next day begins later. A row from before the grid is
            // tested against the first grid day and counts if it lasts into it.
            const bool inside = duration > 0 ? interval->first < end : interval->first <= start;
            if (!inside) {
                break;
            }
            groups[static_cast<std::size_t>(interval - intervals.begin())].entries.push_back(entry);
        }
    }
    return groups;
}

} // namespace mirvak
