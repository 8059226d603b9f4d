#pragma once

#include "Mirvak/archive/ArchiveCalendarLayout.h"
#include "Mirvak/archive/ArchiveCalendarPeriod.h"
#include "Mirvak/catalog/ArchiveEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// The decisions of the calendar's views, apart from any drawing: the
// header's texts, what an event block shows, the geometry of the day and
// week grids and of the month cells, where the grids first scroll to, and
// every text and accessibility label of blocks, headers and cells. Dates
// are written in the calendar's locale and zone. Pure functions; none
// fails.
struct ArchiveCalendarRules {
    // The figures the calendar view hands its periods.
    static constexpr double pointsPerHour = 76;
    static constexpr double dayTimeGutter = 80;
    static constexpr double weekGutter = 48;
    static constexpr double minimumEventHeight = 44;

    // Header.
    static std::string subtitle(ArchiveCalendarPeriod period);
    // The week's day range, the day's weekday, month and day, else the
    // month and year (also for a week the calendar cannot give).
    static std::string title(ArchiveCalendarPeriod period, Date selected, const ZonedCalendar& calendar);
    // "Previous month", "Next day": the buttons' accessible names and help.
    static std::string previousLabel(ArchiveCalendarPeriod period);
    static std::string nextLabel(ArchiveCalendarPeriod period);
    // "1 recording", "0 recordings", "4 recordings".
    static std::string recordingsText(std::int64_t count);
    // The zone's short generic name, else its identifier.
    static std::string zoneText(const ZonedCalendar& calendar);

    // Event blocks. The full form adds the duration, from 80 points of
    // layout height the provider and from 110 the upload status; the
    // compact form shows the title and start time alone.
    struct BlockItems {
        bool duration = false;
        bool uploadStatus = false;
        bool provider = false;
        bool operator==(const BlockItems&) const = default;
    };
    static BlockItems blockItems(double eventHeight, bool compact);
    // Hour and minute, with the day period where the locale uses one: the
    // start in blocks and month rows, and the hour labels.
    static std::string time(Date date, const ZonedCalendar& calendar);
    // "Title · <medium date, short time> · 1 hr": blocks and month rows.
    static std::string tooltip(const ArchiveEntry& entry, const ZonedCalendar& calendar);
    // "Open Title, <medium date, short time>, 1 hr, Zoom".
    static std::string blockAccessibleLabel(const ArchiveEntry& entry, const ZonedCalendar& calendar);

    // Day view.
    static int widestCluster(const ArchiveCalendarLayout::Day& day);
    // At least the gutter, 150 points per column of the widest cluster
    // and a 20-point margin; more when the area is wider.
    static double dayContentWidth(double available, double timeGutter, const ArchiveCalendarLayout::Day& day);
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    static Frame dayBlockFrame(const ArchiveCalendarLayout::Event& event, double contentWidth, double timeGutter);
    // The height of hour row `index`: an hour, less for a last row that
    // the day's end cuts short.
    static double hourRowHeight(const ArchiveCalendarLayout::Day& day, std::size_t index, double pointsPerHour);
    // One hour above the hour the topmost block begins in, or 8 without
    // blocks; the scale is sanitised as the layout's is.
    static int scrollHourIndex(std::optional<double> topmostY, double pointsPerHour);
    // The hour row the day first scrolls to; nothing when the day has
    // fewer rows.
    static std::optional<std::size_t> dayScrollTarget(const ArchiveCalendarLayout::Day& day, double pointsPerHour);
    // Whether the day's hour labels show the zone's abbreviation too.
    static bool hasTimeChange(const ArchiveCalendarLayout::Day& day) { return day.hourStarts.size() != 24; }

    // Week view.
    static double weekMinimumWidth(const ArchiveCalendarLayout::Day& day);
    // The surplus of the area over the minimum widths, shared by 7.
    static double weekExtra(double available, const std::vector<ArchiveCalendarLayout::Day>& days);
    static double weekColumnWidth(const ArchiveCalendarLayout::Day& day, double extra);
    static double weekContentWidth(double available, const std::vector<ArchiveCalendarLayout::Day>& days);
    static Frame weekBlockFrame(const ArchiveCalendarLayout::Event& event, double columnWidth, double gutter);
    // The first of the tallest days.
    static std::optional<std::size_t> tallestDay(const std::vector<ArchiveCalendarLayout::Day>& days);
    // Meetings of the week, one drawn in two columns counted once.
    static std::int64_t distinctMeetings(const std::vector<ArchiveCalendarLayout::Day>& days);
    // The tallest day's hour row the grid first scrolls to.
    static std::optional<std::size_t> weekScrollTarget(const std::vector<ArchiveCalendarLayout::Day>& days,
                                                       double pointsPerHour);
    // "Show <complete date>, 3 recordings" ("1 recording" for one).
    static std::string dayHeaderAccessibleLabel(Date day, std::size_t events, const ZonedCalendar& calendar);

    // Month view.
    static int monthRows(std::size_t groups);
    // The area shared by the rows less the 1-point gaps, at least 110.
    static double monthCellHeight(double available, int rows);
    // 2 below 144 points, else 3.
    static int maxVisibleEntries(double cellHeight);
    static std::string overflowText(std::size_t hidden);
    // "Show all 5 recordings on <medium date>".
    static std::string overflowAccessibleLabel(std::size_t total, Date day, const ZonedCalendar& calendar);
    // "3 recordings", "1 recording".
    static std::string countAccessibleLabel(std::size_t count);
    // "Show <complete date>".
    static std::string dayNumberAccessibleLabel(Date day, const ZonedCalendar& calendar);
    // "Open Title, <short time>, 1 hr".
    static std::string monthRowAccessibleLabel(const ArchiveEntry& entry, const ZonedCalendar& calendar);
};

} // namespace mirvak
