/*
 * Holds the decisions and texts behind the rhythm views, apart from any widget: working-hours
 * repair, colours and opacities, scales, axis labels, tiles and help texts. The functions take a
 * report, a calendar and often the present time as arguments, and return plain values that the
 * views draw. The only state kept between calls is the per-thread store of date formats and
 * weekday names, which formatted, weekdayName and axisLabels draw on. Durations in the report are
 * in seconds, while the bar chart and the heat map work in minutes, so the conversions by 60 sit
 * here.
 */
#include "Mirvak/explore-views/ExploreRhythmRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreDurationText.h"
#include "Mirvak/meeting/MeetingInsightsContentRules.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// ICU counts dates in milliseconds since 1970, while Date holds seconds.
constexpr double millisecondsPerSecond = 1000;
// U+2212 and U+2013.
constexpr const char* minusSign = "\xe2\x88\x92";
constexpr const char* enDash = "\xe2\x80\x93";

// Making a date format reads the locale's data and costs far more than
// using one, and a page formats every day of its chart: each thread keeps
// the formats it has made, one per style and locale.
icu::DateFormat* dateFormat(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                            const ZonedCalendar& calendar) {
    struct Made {
        icu::DateFormat::EStyle dateStyle;
        icu::DateFormat::EStyle timeStyle;
        std::string locale;
        std::unique_ptr<icu::DateFormat> format;
    };
    // Per thread because a DateFormat is changed below and must not be shared between threads
    // without a lock.
    thread_local std::vector<Made> made;
    auto found = std::find_if(made.begin(), made.end(), [&](const Made& entry) {
        return entry.dateStyle == dateStyle && entry.timeStyle == timeStyle && entry.locale == calendar.localeName();
    });
    if (found == made.end()) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
            dateStyle, timeStyle, icu::Locale(calendar.localeName().c_str())));
        // A failed creation is not stored, so the next call tries again.
        if (!format) {
            return nullptr;
        }
        made.push_back({dateStyle, timeStyle, calendar.localeName(), std::move(format)});
        found = std::prev(made.end());
    }
    // The time zone is not part of the key but set on the stored format when it differs. Callers
    // should therefore use the pointer before asking again with another calendar. The pointer
    // itself survives growth of the vector, since each format is held by its own unique_ptr.
    icu::DateFormat& format = *found->format;
    if (!(format.getTimeZone() == calendar.calendar().getTimeZone())) {
        format.setTimeZone(calendar.calendar().getTimeZone());
    }
    return &format;
}

std::string formatted(Date date, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                      const ZonedCalendar& calendar) {
    icu::DateFormat* format = dateFormat(dateStyle, timeStyle, calendar);
    // Without a format the text is empty, and callers join it into their line as it is.
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * millisecondsPerSecond, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The locale's weekday names, read once per thread and locale: reading
// them makes the locale's whole set of date symbols.
const std::vector<std::string>& weekdayNames(const ZonedCalendar& calendar, bool abbreviated) {
    struct Read {
        std::string locale;
        bool abbreviated;
        std::vector<std::string> names;
    };
    thread_local std::vector<Read> read;
    auto found = std::find_if(read.begin(), read.end(), [&](const Read& entry) {
        return entry.abbreviated == abbreviated && entry.locale == calendar.localeName();
    });
    if (found == read.end()) {
        read.push_back({calendar.localeName(), abbreviated,
                        abbreviated ? calendar.shortWeekdaySymbols() : calendar.weekdaySymbols()});
        found = std::prev(read.end());
    }
    // This refers into the store, and adding an entry may move the others, so finish with the
    // names before asking for another locale or form.
    return found->names;
}

std::string weekdayName(int weekday, const ZonedCalendar& calendar) {
    const std::vector<std::string>& names = weekdayNames(calendar, false);
    // Weekdays count from 1. A weekday of 0 wraps to a huge index, which the check below turns
    // into an empty name.
    const auto at = static_cast<std::size_t>(weekday - 1);
    return at < names.size() ? names[at] : std::string();
}

// The largest free block's day ("Tuesday 3 Mar").
std::string freeBlockDay(Date date, const ZonedCalendar& calendar) {
    return SkeletonDateFormatter::forThread(calendar.localeName(), calendar.timeZoneID()).format("EEEEdMMM", date);
}

std::string counted(std::int64_t count) {
    return localizedWholeNumber(count) + (count == 1 ? " meeting" : " meetings");
}

} // namespace

// A value that cannot be parsed counts the same as none, so a stale setting falls back to the
// week.
ExploreRhythm::Scope ExploreRhythmRules::scopeOrDefault(const std::optional<std::string>& stored) {
    if (!stored) {
        return ExploreRhythm::Scope::week;
    }
    return parseExploreRhythmScope(*stored).value_or(ExploreRhythm::Scope::week);
}

// Returns 0 <= start < end <= 24 for ordinary input, and leaves a valid pair such as 9 and 17
// alone. Both bounds are moved when they cross: 18 and 9 become 8 and 19, and 9 and 9 become 8 and
// 10.
ExploreRhythmRules::Hours ExploreRhythmRules::repairedHours(int start, int end) {
    const int lower = std::clamp(std::min(start, end - 1), 0, 23);
    // lower is at most 23, so lower + 1 never passes 24 and the clamp's bounds stay in order.
    const int upper = std::clamp(std::max(start + 1, end), lower + 1, 24);
    return {lower, upper};
}

// Each range stops an hour short of the other bound, so stepping one value cannot empty the span:
// for 9 to 17 the start may be 0 to 16 and the end 10 to 24.
std::pair<int, int> ExploreRhythmRules::startRange(Hours hours) { return {0, hours.end - 1}; }

std::pair<int, int> ExploreRhythmRules::endRange(Hours hours) { return {hours.start + 1, 24}; }

// The key changes with the scope, the build time or either hour, and is equal when all four are.
std::string ExploreRhythmRules::rebuildKey(ExploreRhythm::Scope scope, Date builtAt, Hours hours) {
    return std::string(toString(scope)) + ":" + ExploreCorpusLoader::stampNumber(builtAt.referenceSeconds()) + ":" +
           std::to_string(hours.start) + ":" + std::to_string(hours.end);
}

std::string ExploreRhythmRules::workingHoursTitle(Hours hours) {
    return "Working hours " + std::to_string(hours.start) + ":00" + enDash + std::to_string(hours.end) + ":00";
}

std::string ExploreRhythmRules::startStepperLabel(int start) { return "Start: " + std::to_string(start) + ":00"; }

std::string ExploreRhythmRules::endStepperLabel(int end) { return "End: " + std::to_string(end) + ":00"; }

std::optional<ExploreRhythmRules::Comparison> ExploreRhythmRules::comparison(const ExploreRhythm& rhythm) {
    // Without an earlier period there is nothing to compare, which is different from a change of
    // zero.
    if (!rhythm.previousWeekdayAverage) {
        return std::nullopt;
    }
    const double delta = rhythm.weekdayAverage - *rhythm.previousWeekdayAverage;
    const char* against = rhythm.scope == ExploreRhythm::Scope::week    ? "last week"
                          : rhythm.scope == ExploreRhythm::Scope::month ? "last month"
                                                                        : "the year before";
    Comparison result;
    // The sign is written by hand, so the duration is given without one; no change at all reads as
    // plus.
    result.text = std::string(delta < 0 ? minusSign : "+") + exploreDurationText(std::abs(delta)) + " vs " + against;
    // Changes of up to a minute either way count as equal, the 60 itself included. The text still
    // keeps its sign, so 30 seconds less shows a minus beside the equal symbol.
    if (delta > 60) {
        result.symbol = "arrow.up.right";
        result.tint = Tint::orange;
    } else if (delta < -60) {
        result.symbol = "arrow.down.right";
        result.tint = Tint::green;
    } else {
        result.symbol = "equal";
        result.tint = Tint::secondary;
    }
    return result;
}

std::string ExploreRhythmRules::periodLine(const ExploreRhythm& rhythm, Date now, const ZonedCalendar& calendar) {
    // The period's end is exclusive: one second before a midnight end falls on the last day inside
    // it. A period still running stops at now, so on a Wednesday the week's line ends with
    // Wednesday.
    const Date last = std::min(Date{rhythm.period.end.secondsSince1970 - 1}, now);
    return formatted(rhythm.period.start, icu::DateFormat::kMedium, icu::DateFormat::kNone, calendar) + " " +
           enDash + " " + formatted(last, icu::DateFormat::kMedium, icu::DateFormat::kNone, calendar);
}

const ExploreRhythm::Day* ExploreRhythmRules::selectedDay(const ExploreRhythm& rhythm, std::optional<Date> selected,
                                                          const ZonedCalendar& calendar) {
    if (!selected) {
        return nullptr;
    }
    // The result points into the report, so the report must outlive it. The year scope searches
    // its own list of days.
    const std::vector<ExploreRhythm::Day>& days =
        rhythm.scope == ExploreRhythm::Scope::year ? rhythm.year : rhythm.days;
    for (const ExploreRhythm::Day& day : days) {
        // Compares calendar days in the calendar's zone, so a selected time later in the day still
        // matches.
        if (calendar.isSameDay(day.day, *selected)) {
            return &day;
        }
    }
    return nullptr;
}

bool ExploreRhythmRules::isSelected(Date day, std::optional<Date> selected, const ZonedCalendar& calendar) {
    return selected && calendar.isSameDay(day, *selected);
}

std::string ExploreRhythmRules::dayTitle(const ExploreRhythm::Day& day, const ZonedCalendar& calendar) {
    return formatted(day.day, icu::DateFormat::kFull, icu::DateFormat::kNone, calendar);
}

std::string ExploreRhythmRules::daySubtitle(const ExploreRhythm::Day& day) {
    if (day.meetings.empty()) {
        return "No meetings";
    }
    return counted(day.count()) + " \xc2\xb7 " + exploreDurationText(day.seconds());
}

std::string ExploreRhythmRules::meetingDetail(const ExploreRhythm::Meeting& meeting, const ZonedCalendar& calendar) {
    return formatted(meeting.start, icu::DateFormat::kNone, icu::DateFormat::kShort, calendar) + " \xc2\xb7 " +
           exploreDurationText(meeting.duration);
}

std::vector<std::string> ExploreRhythmRules::meetingIds(const ExploreRhythm::Day& day) {
    std::vector<std::string> ids;
    ids.reserve(day.meetings.size());
    for (const ExploreRhythm::Meeting& meeting : day.meetings) {
        ids.push_back(meeting.id);
    }
    return ids;
}

// Seven tiles are always present and keep their order; a missing free block or talk share shows a
// dash in its place. Only the typical start is left out when there is no value, which is why it
// comes last.
std::vector<ExploreRhythmRules::Tile> ExploreRhythmRules::tiles(const ExploreRhythm& rhythm, Date now,
                                                                const ZonedCalendar& calendar) {
    const std::string emDash = "\xe2\x80\x94";
    std::vector<Tile> tiles;
    tiles.push_back({"Meetings", localizedWholeNumber(rhythm.meetingCount),
                     exploreDurationText(rhythm.totalSeconds) + " in total", "calendar", Tint::secondary});
    tiles.push_back({"Back-to-back", localizedWholeNumber(rhythm.backToBack),
                     rhythm.longestChain >= 2 ? "Longest run: " + std::to_string(rhythm.longestChain) + " in a row"
                                              : "Ten minutes or less between meetings",
                     "arrow.right.to.line", rhythm.backToBack >= 4 ? Tint::orange : Tint::secondary});
    tiles.push_back({"Outside working hours", localizedWholeNumber(rhythm.afterHours),
                     "Early, late or weekend meetings", "moon",
                     rhythm.afterHours >= 1 ? Tint::orange : Tint::secondary});
    tiles.push_back({"Focus time available", exploreDurationText(rhythm.focusSeconds),
                     "Free stretches of an hour or more", "brain.head.profile", Tint::green});
    if (rhythm.largestFreeBlock) {
        const std::string when = freeBlockDay(rhythm.largestFreeBlock->start, calendar);
        tiles.push_back({"Largest free block", exploreDurationText(rhythm.largestFreeBlock->duration()), when,
                         "rectangle.dashed", Tint::secondary});
    } else {
        tiles.push_back({"Largest free block", emDash, std::nullopt, "rectangle.dashed", Tint::secondary});
    }
    tiles.push_back({"Meeting-free weekdays", localizedWholeNumber(rhythm.meetingFreeWeekdays), std::nullopt,
                     "sun.max", Tint::secondary});
    tiles.push_back({"Your talk share",
                     rhythm.yourTalkShare ? MeetingInsightsContentRules::percent(*rhythm.yourTalkShare) : emDash,
                     "Of speaking time in transcribed meetings", "waveform", Tint::secondary});
    if (rhythm.averageStartHour) {
        tiles.push_back({"Typical start", timeText(*rhythm.averageStartHour, now, calendar), std::nullopt, "clock",
                         Tint::secondary});
    }
    return tiles;
}

std::string ExploreRhythmRules::timeText(double hour, Date now, const ZonedCalendar& calendar) {
    const double whole = std::floor(hour);
    // Any hour is folded into 0 to 23, below zero as well: 25.25 gives 1:15, and -0.5 floors to -1
    // and gives 23:30.
    const int h = ((static_cast<int>(whole) % 24) + 24) % 24;
    // The fraction is cut, not rounded, so 9.99 stays at minute 59 and cannot spill into the next
    // hour.
    const int minute = std::clamp(static_cast<int>((hour - whole) * 60), 0, 59);
    // now supplies the day the time is placed on, and stands in itself when the calendar cannot
    // give its fields or the date.
    Date when = now;
    if (const auto today = calendar.fields(now)) {
        when = calendar.date(today->year, today->month, today->day, h, minute).value_or(now);
    }
    return formatted(when, icu::DateFormat::kNone, icu::DateFormat::kShort, calendar);
}

ExploreRhythmRules::BarColour ExploreRhythmRules::barColour(Date day, std::optional<Date> selected,
                                                            const ZonedCalendar& calendar) {
    // The weekend is tested first, so a selected Saturday or Sunday keeps the weekend colour.
    if (calendar.isWeekend(day)) {
        return {Tint::secondary, weekendBarOpacity};
    }
    return {Tint::accent, isSelected(day, selected, calendar) ? selectedBarOpacity : barOpacity};
}

std::vector<std::string> ExploreRhythmRules::axisLabels(const ExploreRhythm& rhythm, const ZonedCalendar& calendar) {
    std::vector<std::string> labels;
    labels.reserve(rhythm.days.size());
    const bool week = rhythm.scope == ExploreRhythm::Scope::week;
    // A named empty list lets the reference below bind to either choice without copying the names.
    static const std::vector<std::string> none;
    const std::vector<std::string>& names = week ? weekdayNames(calendar, true) : none;
    for (std::size_t at = 0; at < rhythm.days.size(); ++at) {
        const Date day = rhythm.days[at].day;
        if (week) {
            const auto weekday = static_cast<std::size_t>(calendar.weekday(day).value_or(1) - 1);
            labels.push_back(weekday < names.size() ? names[weekday] : std::string());
        } else if (at % 5 == 0) {
            const auto fields = calendar.fields(day);
            labels.push_back(fields ? std::to_string(fields->day) : std::string());
        } else {
            // Unlabelled days still add an empty string, so the labels match the bars one to one.
            // In a month from the 1st, the labelled days are 1, 6, 11 and so on.
            labels.emplace_back();
        }
    }
    return labels;
}

std::optional<double> ExploreRhythmRules::averageRule(const ExploreRhythm& rhythm) {
    // Written as a negated test so that NaN gives no rule either, just like zero. An average of
    // 5400 seconds becomes a rule at 90 minutes.
    if (!(rhythm.weekdayAverage > 0)) {
        return std::nullopt;
    }
    return rhythm.weekdayAverage / 60;
}

double ExploreRhythmRules::chartRangeMaximum(const std::vector<ExploreRhythm::Day>& days) {
    double largest = 0;
    for (const ExploreRhythm::Day& day : days) {
        largest = std::max(largest, day.seconds() / 60);
    }
    // A floor of one minute keeps the range from collapsing when no day has meetings.
    return std::max(largest, 1.0);
}

std::string ExploreRhythmRules::minutesText(double minutes) {
    // Drops the fraction, so 89.9 reads as 89.
    return std::to_string(static_cast<long long>(std::trunc(minutes))) + " minutes";
}

std::string ExploreRhythmRules::chartRangeText(const std::vector<ExploreRhythm::Day>& days) {
    return "0 to " + minutesText(chartRangeMaximum(days));
}

std::string ExploreRhythmRules::shortDate(Date date, const ZonedCalendar& calendar) {
    return formatted(date, icu::DateFormat::kMedium, icu::DateFormat::kNone, calendar);
}

double ExploreRhythmRules::gridMaximum(const std::vector<ExploreRhythm::Day>& year) {
    // Only an empty list gives 1. A year of days without meetings gives 0, which dayOpacity has to
    // handle.
    if (year.empty()) {
        return 1;
    }
    double largest = 0;
    for (const ExploreRhythm::Day& day : year) {
        largest = std::max(largest, day.seconds());
    }
    return largest;
}

int ExploreRhythmRules::gridLead(const std::vector<ExploreRhythm::Day>& year, const ZonedCalendar& calendar) {
    if (year.empty()) {
        return 0;
    }
    const int weekday = calendar.weekday(year.front().day).value_or(calendar.firstWeekday());
    // Adding 7 keeps the remainder from going negative: a first day on weekday 1 in a week
    // starting on 2 leaves 6 empty squares. An unknown weekday gives a lead of 0.
    return (weekday - calendar.firstWeekday() + 7) % 7;
}

std::optional<double> ExploreRhythmRules::dayOpacity(double seconds, double maximum) {
    // No value means an empty day, which the grid paints in its own colour. Testing the maximum
    // here also prevents a division by zero.
    if (!(seconds > 0) || !(maximum > 0)) {
        return std::nullopt;
    }
    // The root lifts short days: a quarter of the maximum gives 0.625, where a straight scale
    // would give about 0.44. Any time at all starts above 0.25.
    return std::min(0.25 + 0.75 * std::sqrt(seconds / maximum), 1.0);
}

// The level stands for the root already taken, so level 0.5 matches a day with a quarter of the
// maximum.
double ExploreRhythmRules::legendOpacity(double level) { return 0.25 + 0.75 * level; }

std::string ExploreRhythmRules::legendMore(const std::vector<ExploreRhythm::Day>& year) {
    return "More (" + exploreDurationText(gridMaximum(year)) + ")";
}

std::string ExploreRhythmRules::dayHelp(const ExploreRhythm::Day& day, const ZonedCalendar& calendar) {
    return shortDate(day.day, calendar) + ": " + counted(day.count()) + ", " + exploreDurationText(day.seconds());
}

// Turns a row on screen into a weekday index from 0, one less than the weekday number. The second
// remainder keeps the result within 0 to 6 even for a negative i.
int ExploreRhythmRules::heatRow(int i, int firstWeekday) { return ((firstWeekday - 1 + i) % 7 + 7) % 7; }

double ExploreRhythmRules::heatMaximum(const ExploreRhythm::Grid& grid) {
    double largest = 0;
    for (const auto& row : grid) {
        for (double value : row) {
            largest = std::max(largest, value);
        }
    }
    // At least 1, so heatColour can divide by it and an average under a minute does not show at
    // full strength.
    return std::max(largest, 1.0);
}

ExploreRhythmRules::BarColour ExploreRhythmRules::heatColour(double minutes, double maximum, int gridRow, int hour,
                                                             Hours hours) {
    if (minutes > 0) {
        // A straight scale, unlike the day grid's root: 15 of 60 minutes gives about 0.44. Cells
        // with time look the same inside and outside working hours.
        return {Tint::accent, 0.25 + 0.75 * std::min(minutes / maximum, 1.0)};
    }
    // Indexes 1 to 5 are the working days, leaving out both ends of the week. The end hour is
    // exclusive: with 9 to 17, hour 16 is working and 17 is not.
    const bool working = gridRow >= 1 && gridRow <= 5 && hours.start <= hour && hour < hours.end;
    return {Tint::secondary, working ? workingEmptyOpacity : restEmptyOpacity};
}

std::string ExploreRhythmRules::busiestText(ExploreRhythm::Slot slot, Date now, const ZonedCalendar& calendar) {
    // The slot's weekday already counts from 1, so it goes in as it is, whereas heatHelp has to
    // add one to its grid row.
    return "Busiest: " + weekdayName(slot.weekday, calendar) + " around " + timeText(slot.hour, now, calendar);
}

std::string ExploreRhythmRules::heatSubtitle(const ExploreRhythm& rhythm, Date now, const ZonedCalendar& calendar) {
    return "Average minutes in each hour \xc2\xb7 " +
           (rhythm.busiestSlot ? busiestText(*rhythm.busiestSlot, now, calendar) : std::string("No meetings yet"));
}

std::string ExploreRhythmRules::heatHelp(int gridRow, int hour, double minutes, Date now,
                                         const ZonedCalendar& calendar) {
    // The grid holds minutes and exploreDurationText takes seconds, hence the 60.
    return weekdayName(gridRow + 1, calendar) + " " + timeText(hour, now, calendar) + ": " +
           exploreDurationText(minutes * 60) + " on average";
}

} // namespace mirvak
