#pragma once

// The standard headers come first: the meta-object compiler of the views
// that include this cannot read <compare> when it is the first one seen.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MirvakCore/explore/ExploreRhythm.h"
#include "MirvakCore/platform/Date.h"

namespace mirvak {

class ZonedCalendar;

// What the Rhythm page decides, as plain functions of its values: the
// rebuild key, the working-hours ranges, every text of the header, the day
// card and the figure tiles, and the colours of the per-day chart, the day
// grid and the hour-of-week heat map. Dates and times are written in the
// calendar's locale and zone. The page itself only lays these out.
struct ExploreRhythmRules {
    // The named colours the page tints with; `accent` is the theme's.
    enum class Tint { secondary,
                      orange,
                      green,
                      accent };

    static constexpr const char* scopeKey = "explore.rhythm.scope";
    // The heat map shows the hours 7 to 21, both included.
    static constexpr int firstShownHour = 7;
    static constexpr int lastShownHour = 21;
    // The empty colour: secondary at this opacity (day grid and legend)...
    static constexpr double emptyOpacity = 0.12;
    // ...and in the heat map inside and outside the weekday working hours.
    static constexpr double workingEmptyOpacity = 0.16;
    static constexpr double restEmptyOpacity = 0.06;
    static constexpr double weekendBarOpacity = 0.4;
    static constexpr double selectedBarOpacity = 1;
    static constexpr double barOpacity = 0.75;

    // A stored scope: anything but a raw value reads as `week`.
    static ExploreRhythm::Scope scopeOrDefault(const std::optional<std::string>& stored);

    // The hours as the page uses them: a stored pair out of order is
    // repaired to min(start, end − 1) … max(start + 1, end), within 0…24.
    struct Hours {
        int start = 9;
        int end = 18;
        bool operator==(const Hours&) const = default;
    };
    static Hours repairedHours(int start, int end);
    // The stepper ranges over repaired hours: start 0…end−1, end start+1…24.
    static std::pair<int, int> startRange(Hours hours);
    static std::pair<int, int> endRange(Hours hours);

    // Scope, builtAt (seconds since 2001-01-01), start and end, joined by ":".
    static std::string rebuildKey(ExploreRhythm::Scope scope, Date builtAt, Hours hours);

    // "Working hours 9:00–18:00".
    static std::string workingHoursTitle(Hours hours);
    static std::string startStepperLabel(int start);
    static std::string endStepperLabel(int end);

    // The comparison of the weekday average with the previous period's;
    // none without a previous average.
    struct Comparison {
        std::string text;
        std::string symbol;
        Tint tint = Tint::secondary;
        bool operator==(const Comparison&) const = default;
    };
    static std::optional<Comparison> comparison(const ExploreRhythm& rhythm);

    // The period's start and the earlier of its last second and `now`,
    // in the abbreviated date style, joined by " – ".
    static std::string periodLine(const ExploreRhythm& rhythm, Date now, const ZonedCalendar& calendar);

    // The day `selected` falls on, looked up in `year` for the year scope
    // and in `days` otherwise.
    static const ExploreRhythm::Day* selectedDay(const ExploreRhythm& rhythm, std::optional<Date> selected,
                                                 const ZonedCalendar& calendar);
    static bool isSelected(Date day, std::optional<Date> selected, const ZonedCalendar& calendar);
    // The day card's title (complete date style) and subtitle.
    static std::string dayTitle(const ExploreRhythm::Day& day, const ZonedCalendar& calendar);
    static std::string daySubtitle(const ExploreRhythm::Day& day);
    // A meeting link's detail: its start (short time style) and duration.
    static std::string meetingDetail(const ExploreRhythm::Meeting& meeting, const ZonedCalendar& calendar);
    // The ids of the day's meetings, in stored order.
    static std::vector<std::string> meetingIds(const ExploreRhythm::Day& day);

    struct Tile {
        std::string title;
        std::string value;
        std::optional<std::string> detail;
        std::string symbol;
        Tint tint = Tint::secondary;
        bool operator==(const Tile&) const = default;
    };
    // Seven tiles, eight with a typical start.
    static std::vector<Tile> tiles(const ExploreRhythm& rhythm, Date now, const ZonedCalendar& calendar);

    // A fractional hour of today as a short-style clock time ("9:30" or
    // "9:30 AM").
    static std::string timeText(double hour, Date now, const ZonedCalendar& calendar);

    // Per-day chart.
    struct BarColour {
        Tint tint = Tint::accent;
        double opacity = 1;
        bool operator==(const BarColour&) const = default;
    };
    static BarColour barColour(Date day, std::optional<Date> selected, const ZonedCalendar& calendar);
    // One label per day: the abbreviated weekday names for the week scope,
    // the day of the month on every fifth day (from the first) otherwise,
    // empty in between.
    static std::vector<std::string> axisLabels(const ExploreRhythm& rhythm, const ZonedCalendar& calendar);
    // The average rule in minutes; none for an average of 0 or less.
    static std::optional<double> averageRule(const ExploreRhythm& rhythm);

    // The accessible table of the per-day chart.
    static constexpr const char* chartTitle = "Meeting time per day";
    static constexpr const char* dayColumn = "Day";
    static constexpr const char* minutesColumn = "Minutes in meetings";
    // The largest minutes of a day, at least 1.
    static double chartRangeMaximum(const std::vector<ExploreRhythm::Day>& days);
    static std::string minutesText(double minutes);
    static std::string chartRangeText(const std::vector<ExploreRhythm::Day>& days);
    static std::string shortDate(Date date, const ZonedCalendar& calendar);

    // Day grid.
    static double gridMaximum(const std::vector<ExploreRhythm::Day>& year);
    static int gridLead(const std::vector<ExploreRhythm::Day>& year, const ZonedCalendar& calendar);
    // The accent opacity of a day with meeting time; none for an empty day
    // (drawn in the empty colour).
    static std::optional<double> dayOpacity(double seconds, double maximum);
    // The legend swatch of a level 0.25…1; level 0 is the empty colour.
    static double legendOpacity(double level);
    static std::string legendMore(const std::vector<ExploreRhythm::Day>& year);
    static std::string dayHelp(const ExploreRhythm::Day& day, const ZonedCalendar& calendar);

    // Heat map.
    // The grid row shown in row `i` (0…6), from the calendar's first weekday.
    static int heatRow(int i, int firstWeekday);
    static double heatMaximum(const ExploreRhythm::Grid& grid);
    // The cell's colour: accent for time in meetings, else secondary at the
    // working-hours (weekdays only) or rest opacity.
    static BarColour heatColour(double minutes, double maximum, int gridRow, int hour, Hours hours);
    static std::string busiestText(ExploreRhythm::Slot slot, Date now, const ZonedCalendar& calendar);
    static std::string heatSubtitle(const ExploreRhythm& rhythm, Date now, const ZonedCalendar& calendar);
    static std::string heatHelp(int gridRow, int hour, double minutes, Date now, const ZonedCalendar& calendar);
};

} // namespace mirvak
