/*
 * Supplies the calendar's wording and geometry as functions that keep no state. Texts are
 * formatted through the calendar's locale and time zone. For the day and week views, the layout
 * has already given each event a y, a height and a column within its cluster; the functions here
 * choose a content width from the widest cluster, divide it into columns and turn events into
 * frames. Others pick the hour row to scroll to and share the month's height among its weeks.
 */
#include "Mirvak/archive/ArchiveCalendarRules.h"

#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/platform/CountText.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace mirvak {

namespace {

using Form = ArchiveEntryPresentation::DateForm;

// Taking locale and zone from the one calendar keeps a written date on the same day that the
// calendar assigns it to.
std::string written(Date date, Form form, const ZonedCalendar& calendar) {
    return ArchiveEntryPresentation::format(date, form, calendar.localeName(), calendar.timeZoneID());
}

// Turns a wished-for hour into a row that exists, or nothing. Index 8 in a day of 24 rows gives 8;
// index 24 gives nullopt, so the caller has no row to scroll to.
std::optional<std::size_t> hourRow(int index, std::size_t rows) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

} // namespace

std::string ArchiveCalendarRules::subtitle(ArchiveCalendarPeriod period) {
    switch (period) {
    case ArchiveCalendarPeriod::month:
        return "Your meetings, day by day";
    case ArchiveCalendarPeriod::week:
        return "Recordings throughout your week";
    case ArchiveCalendarPeriod::day:
        return "Recordings throughout your day";
    }
    return {};
}

// A week is written as a range from its first day to the sixth day after it. If the week or its
// last day can't be computed, the title falls through to the month and year.
std::string ArchiveCalendarRules::title(ArchiveCalendarPeriod period, Date selected, const ZonedCalendar& calendar) {
    if (period == ArchiveCalendarPeriod::week) {
        const std::vector<Date> days = ArchiveCalendarLayout::weekDays(selected, calendar);
        if (!days.empty()) {
            if (const auto last = calendar.addingDays(days.front(), 6)) {
                return ArchiveEntryPresentation::formatDayRange(days.front(), *last, calendar.localeName(),
                                                                calendar.timeZoneID());
            }
        }
    }
    if (period == ArchiveCalendarPeriod::day) {
        return written(selected, Form::weekdayMonthDay, calendar);
    }
    return written(selected, Form::monthYear, calendar);
}

std::string ArchiveCalendarRules::previousLabel(ArchiveCalendarPeriod period) {
    return "Previous " + std::string(toString(period));
}

std::string ArchiveCalendarRules::nextLabel(ArchiveCalendarPeriod period) {
    return "Next " + std::string(toString(period));
}

std::string ArchiveCalendarRules::recordingsText(std::int64_t count) {
    return countText(count, "recording", "recordings");
}

std::string ArchiveCalendarRules::zoneText(const ZonedCalendar& calendar) {
    return calendar.timeZoneShortGenericName();
}

// The second item needs 110 points and the third only 80, so a block 90 high gets the first and
// third. A compact block gets the default items whatever its height.
ArchiveCalendarRules::BlockItems ArchiveCalendarRules::blockItems(double eventHeight, bool compact) {
    if (compact) {
        return {};
    }
    return {true, eventHeight >= 110, eventHeight >= 80};
}

std::string ArchiveCalendarRules::time(Date date, const ZonedCalendar& calendar) {
    return written(date, Form::time, calendar);
}

std::string ArchiveCalendarRules::tooltip(const ArchiveEntry& entry, const ZonedCalendar& calendar) {
    return entry.displayTitle() + " · " + written(entry.startedAt(), Form::tooltip, calendar) + " · " +
           entry.durationText();
}

std::string ArchiveCalendarRules::blockAccessibleLabel(const ArchiveEntry& entry, const ZonedCalendar& calendar) {
    return "Open " + entry.displayTitle() + ", " + written(entry.startedAt(), Form::tooltip, calendar) + ", " +
           entry.durationText() + ", " + entry.providerText();
}

// Never below 1, so a day without events still gets the width of one column.
int ArchiveCalendarRules::widestCluster(const ArchiveCalendarLayout::Day& day) {
    int widest = 0;
    for (const auto& event : day.events) {
        widest = std::max(widest, event.columnCount);
    }
    return widest > 0 ? widest : 1;
}

// Each column is promised 150 points. Three columns beside a gutter of 60 need 60 + 450 + 20 =
// 530, so a view 400 wide gets content wider than itself, and one 800 wide is filled.
double ArchiveCalendarRules::dayContentWidth(double available, double timeGutter,
                                             const ArchiveCalendarLayout::Day& day) {
    return std::max(available, timeGutter + 150.0 * widestCluster(day) + 20);
}

// Takes off the same 20 points that dayContentWidth adds. At 530 wide with a gutter of 60, three
// columns are 150 each, and the event in column 1 starts at 210 and is 145 wide. The 5 and 2
// points taken off leave gaps between neighbours.
ArchiveCalendarRules::Frame ArchiveCalendarRules::dayBlockFrame(const ArchiveCalendarLayout::Event& event,
                                                                double contentWidth, double timeGutter) {
    const double column = (contentWidth - timeGutter - 20) / std::max(event.columnCount, 1);
    return {timeGutter + column * event.column, event.y, std::max(column - 5, 0.0), std::max(event.height - 2, 0.0)};
}

// A full hour gets the whole scale, but the last row may be shorter: with 1800 seconds left before
// the day ends, at 60 points per hour, it is 30 high.
double ArchiveCalendarRules::hourRowHeight(const ArchiveCalendarLayout::Day& day, std::size_t index,
                                           double pointsPerHour) {
    if (index >= day.hourStarts.size()) {
        return 0;
    }
    const double left = day.interval.second.secondsSince1970 - day.hourStarts[index].secondsSince1970;
    return std::min(left, 3600.0) / 3600.0 * pointsPerHour;
}

// Aims one row above the hour holding the topmost event, to leave some context. At a scale of 60,
// y 570 is hour 9.5 and gives 8; y 30 would give -1 and is raised to 0. Without events it is row
// 8.
int ArchiveCalendarRules::scrollHourIndex(std::optional<double> topmostY, double pointsPerHour) {
    if (!topmostY) {
        return 8;
    }
    // The layout drew the blocks at its sanitised scale, so the hour they
    // lie in is found at that scale too: a raw 0 or NaN would divide into
    // a value no integer holds.
    const double hours = *topmostY / ArchiveCalendarLayout::sanitizedPointsPerHour(pointsPerHour);
    if (!std::isfinite(hours)) {
        return 0;
    }
    const double truncated = std::trunc(hours);
    // Converting a double too large for an int is undefined, so the value is capped before the
    // cast; hourRow then turns down an index past the day's rows.
    if (truncated > 1e6) {
        return 1'000'000;
    }
    return std::max(static_cast<int>(truncated) - 1, 0);
}

// Reads only the first event, so it relies on the layout listing the topmost one first.
std::optional<std::size_t> ArchiveCalendarRules::dayScrollTarget(const ArchiveCalendarLayout::Day& day,
                                                                 double pointsPerHour) {
    const std::optional<double> top =
        day.events.empty() ? std::nullopt : std::optional<double>(day.events.front().y);
    return hourRow(scrollHourIndex(top, pointsPerHour), day.hourStarts.size());
}

// Two columns need 252 points; a single one would need 152 and is raised to 160.
double ArchiveCalendarRules::weekMinimumWidth(const ArchiveCalendarLayout::Day& day) {
    return std::max(100.0 * widestCluster(day) + 52, 160.0);
}

namespace {

double totalMinimum(const std::vector<ArchiveCalendarLayout::Day>& days) {
    double total = 0;
    for (const auto& day : days) {
        total += ArchiveCalendarRules::weekMinimumWidth(day);
    }
    return total;
}

} // namespace

// Shares the spare width equally and always by seven, so the columns fill the view only when given
// a whole week. Seven days of 160 need 1120: 1400 available gives each 40 more, while 1000 gives
// none and weekContentWidth stays at 1120.
double ArchiveCalendarRules::weekExtra(double available, const std::vector<ArchiveCalendarLayout::Day>& days) {
    return std::max(available - totalMinimum(days), 0.0) / 7;
}

double ArchiveCalendarRules::weekColumnWidth(const ArchiveCalendarLayout::Day& day, double extra) {
    return weekMinimumWidth(day) + extra;
}

double ArchiveCalendarRules::weekContentWidth(double available, const std::vector<ArchiveCalendarLayout::Day>& days) {
    return std::max(available, totalMinimum(days));
}

// A column 252 wide with a gutter of 48 leaves 200, so two slots of 100; the event in column 1
// starts at 148 and is 97 wide.
ArchiveCalendarRules::Frame ArchiveCalendarRules::weekBlockFrame(const ArchiveCalendarLayout::Event& event,
                                                                 double columnWidth, double gutter) {
    const double slot = (columnWidth - gutter - 4) / std::max(event.columnCount, 1);
    return {gutter + slot * event.column, event.y, std::max(slot - 3, 0.0), std::max(event.height - 2, 0.0)};
}

// The comparison is strict, so the first of equally tall days wins. No days gives nullopt.
std::optional<std::size_t> ArchiveCalendarRules::tallestDay(const std::vector<ArchiveCalendarLayout::Day>& days) {
    std::optional<std::size_t> tallest;
    for (std::size_t index = 0; index < days.size(); ++index) {
        if (!tallest || days[index].height > days[*tallest].height) {
            tallest = index;
        }
    }
    return tallest;
}

// Counts by id, so a meeting laid out on more than one day counts once.
std::int64_t ArchiveCalendarRules::distinctMeetings(const std::vector<ArchiveCalendarLayout::Day>& days) {
    std::unordered_set<std::string> ids;
    for (const auto& day : days) {
        for (const auto& event : day.events) {
            ids.insert(event.id());
        }
    }
    return static_cast<std::int64_t>(ids.size());
}

// All columns scroll together, so the target comes from the topmost event of any day, and the
// tallest day's rows set the limit. A week without events still aims at row 8; an empty list gives
// nullopt.
std::optional<std::size_t> ArchiveCalendarRules::weekScrollTarget(const std::vector<ArchiveCalendarLayout::Day>& days,
                                                                  double pointsPerHour) {
    const auto tallest = tallestDay(days);
    if (!tallest) {
        return std::nullopt;
    }
    std::optional<double> top;
    for (const auto& day : days) {
        for (const auto& event : day.events) {
            if (!top || event.y < *top) {
                top = event.y;
            }
        }
    }
    return hourRow(scrollHourIndex(top, pointsPerHour), days[*tallest].hourStarts.size());
}

std::string ArchiveCalendarRules::dayHeaderAccessibleLabel(Date day, std::size_t events,
                                                           const ZonedCalendar& calendar) {
    return "Show " + written(day, Form::completeDate, calendar) + ", " +
           countText(static_cast<std::int64_t>(events), "recording", "recordings");
}

// 42 groups make 6 rows and 35 make 5. Division drops an unfinished week, and fewer than 7 groups
// still count as one row, so the result is never 0.
int ArchiveCalendarRules::monthRows(std::size_t groups) {
    return groups >= 7 ? static_cast<int>(groups / 7) : 1;
}

// One point goes to each gap between rows: 700 points over 6 rows is 695 / 6, about 115.8. With
// 600 points the share would be 99.2 and is raised to 110, so the grid grows taller than the space
// available.
double ArchiveCalendarRules::monthCellHeight(double available, int rows) {
    const int shared = std::max(rows, 1);
    return std::max((available - (shared - 1)) / shared, 110.0);
}

// A cell exactly 144 high already shows three entries.
int ArchiveCalendarRules::maxVisibleEntries(double cellHeight) { return cellHeight < 144 ? 2 : 3; }

std::string ArchiveCalendarRules::overflowText(std::size_t hidden) { return "+" + std::to_string(hidden) + " more"; }

std::string ArchiveCalendarRules::overflowAccessibleLabel(std::size_t total, Date day,
                                                          const ZonedCalendar& calendar) {
    return "Show all " + std::to_string(total) + " recordings on " + written(day, Form::mediumDate, calendar);
}

std::string ArchiveCalendarRules::countAccessibleLabel(std::size_t count) {
    return countText(static_cast<std::int64_t>(count), "recording", "recordings");
}

std::string ArchiveCalendarRules::dayNumberAccessibleLabel(Date day, const ZonedCalendar& calendar) {
    return "Show " + written(day, Form::completeDate, calendar);
}

// Unlike blockAccessibleLabel, it uses the short time form and leaves out the provider.
std::string ArchiveCalendarRules::monthRowAccessibleLabel(const ArchiveEntry& entry, const ZonedCalendar& calendar) {
    return "Open " + entry.displayTitle() + ", " + written(entry.startedAt(), Form::shortTime, calendar) + ", " +
           entry.durationText();
}

} // namespace mirvak
