#include "Mirvak/calendar/SeriesExpander.h"

#include "MirvakCore/platform/SystemLog.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

namespace {

using Timing = SeriesExpander::Timing;
using Walk = SeriesExpander::Walk;
using StepBudget = SeriesExpander::StepBudget;
using Expansion = SeriesExpander::Expansion;

// Cancellation is looked at every `stepsBetweenChecks` steps.
constexpr std::int64_t stepsBetweenChecks = 4'096;

const SystemLog& log() {
    static const SystemLog instance("SystemCalendar");
    return instance;
}

std::string lowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::int64_t seconds(icaltimetype time, icaltimezone* zone) {
    return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, zone));
}

// What a series leaves out: its EXDATEs (a date leaves out the whole day in
// the series' zone) and the starts of its EXRULEs.
struct Exclusions {
    std::set<std::int64_t> starts;
    std::set<std::array<int, 3>> days;

    bool excludes(std::int64_t start, icaltimezone* zone) const {
        if (starts.count(start)) {
            return true;
        }
        if (days.empty()) {
            return false;
        }
        const icaltimetype local = icaltime_from_timet_with_zone(static_cast<time_t>(start), 0, zone);
        return days.count({local.year, local.month, local.day}) > 0;
    }
};

// The civil calendar by day numbers (days since 1970-01-01), proleptic
// Gregorian, for the rule checks below that must not step through time.
struct CivilDay {
    int year;
    int month;   // 1…12
    int day;     // 1…31
    int weekday; // 0 Sunday … 6 Saturday
    int yearDay; // 1…366
};

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

CivilDay civilFromDays(std::int64_t days) {
    const std::int64_t shifted = days + 719'468;
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146'096) / 146'097;
    const std::int64_t dayOfEra = shifted - era * 146'097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilDay civil{};
    civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    civil.year = static_cast<int>(yearOfEra + era * 400 + (civil.month <= 2));
    civil.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    civil.yearDay = static_cast<int>(days - daysFromCivil(civil.year, 1, 1) + 1);
    return civil;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int year, int month) {
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// The values of one BY part of a rule, up to its end mark.
std::vector<int> partValues(const short* values, std::size_t size) {
    std::vector<int> result;
    for (std::size_t index = 0; index < size && values[index] != ICAL_RECURRENCE_ARRAY_MAX; ++index) {
        result.push_back(values[index]);
    }
    return result;
}

// Leaves each value of one BY part of a rule once, in its first place.
void dropRepeats(short* values, std::size_t size) {
    std::size_t kept = 0;
    std::size_t index = 0;
    for (; index < size && values[index] != ICAL_RECURRENCE_ARRAY_MAX; ++index) {
        if (std::find(values, values + kept, values[index]) == values + kept) {
            values[kept++] = values[index];
        }
    }
    std::fill(values + kept, values + index, static_cast<short>(ICAL_RECURRENCE_ARRAY_MAX));
}

// Whether `value` names `actual` of `count` (a negative one counts from
// the end: -1 is the last).
bool names(int value, int actual, int count) { return value == actual || value == actual - count - 1; }

// The BY parts of a rule that select days and times of day, read once. A
// part that is absent selects everything. The ordinal of a BYDAY weekday
// ("2MO", "-1FR") counts within the month for a monthly rule and a yearly
// one with BYMONTH, within the year for another yearly one, and is not
// looked at otherwise (RFC 5545 allows it nowhere else), which selects no
// fewer days than the rule does.
struct RuleParts {
    icalrecurrencetype_frequency frequency = ICAL_NO_RECURRENCE;
    bool otherCalendar = false; // RSCALE: its months and days are not these
    std::vector<int> months;
    std::vector<int> monthDays;
    std::vector<int> yearDays;
    struct Weekday {
        int weekday;  // 0 Sunday … 6 Saturday; outside that, none
        int position; // 0 for every one
    };
    std::vector<Weekday> weekdays;
    bool ordinals = false;
    bool weekNumbers = false;
    std::vector<int> hours;
    std::vector<int> minutes;
    std::vector<int> seconds;
    std::vector<int> setPositions;

    explicit RuleParts(const icalrecurrencetype& rule) : frequency(rule.freq) {
        otherCalendar = rule.rscale && *rule.rscale && lowerASCII(rule.rscale) != "gregorian";
        for (int month : partValues(rule.by_month, ICAL_BY_MONTH_SIZE)) {
            months.push_back(icalrecurrencetype_month_month(static_cast<short>(month)));
        }
        monthDays = partValues(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
        yearDays = partValues(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
        weekNumbers = !partValues(rule.by_week_no, ICAL_BY_WEEKNO_SIZE).empty();
        ordinals = frequency == ICAL_MONTHLY_RECURRENCE || (frequency == ICAL_YEARLY_RECURRENCE && !weekNumbers);
        for (int day : partValues(rule.by_day, ICAL_BY_DAY_SIZE)) {
            weekdays.push_back({icalrecurrencetype_day_day_of_week(static_cast<short>(day)) - ICAL_SUNDAY_WEEKDAY,
                                ordinals ? icalrecurrencetype_day_position(static_cast<short>(day)) : 0});
        }
        hours = partValues(rule.by_hour, ICAL_BY_HOUR_SIZE);
        minutes = partValues(rule.by_minute, ICAL_BY_MINUTE_SIZE);
        seconds = partValues(rule.by_second, ICAL_BY_SECOND_SIZE);
        std::sort(minutes.begin(), minutes.end());
        std::sort(seconds.begin(), seconds.end());
        setPositions = partValues(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    }

    bool subDaily() const {
        return frequency == ICAL_SECONDLY_RECURRENCE || frequency == ICAL_MINUTELY_RECURRENCE ||
               frequency == ICAL_HOURLY_RECURRENCE;
    }
    bool selectsDays() const {
        return !months.empty() || !monthDays.empty() || !yearDays.empty() || !weekdays.empty();
    }

    // Whether the day can hold an occurrence as far as the parts that
    // limit or expand days go. BYMONTHDAY means nothing to a weekly rule,
    // BYYEARDAY nothing to a daily, weekly or monthly one (RFC 5545's
    // table); BYWEEKNO is not looked at.
    bool admits(const CivilDay& civil) const {
        if (!months.empty() && std::find(months.begin(), months.end(), civil.month) == months.end()) {
            return false;
        }
        const int length = monthLength(civil.year, civil.month);
        const int yearLength = leapYear(civil.year) ? 366 : 365;
        if (!weekdays.empty()) {
            // The day's place among the same weekdays of its month or year.
            const bool inMonth = frequency == ICAL_MONTHLY_RECURRENCE || !months.empty();
            const int day = inMonth ? civil.day : civil.yearDay;
            const int count = inMonth ? length : yearLength;
            const int fromStart = (day - 1) / 7 + 1;
            const int fromEnd = -((count - day) / 7 + 1);
            if (std::none_of(weekdays.begin(), weekdays.end(), [&](const Weekday& entry) {
                    return entry.weekday == civil.weekday &&
                           (entry.position == 0 || entry.position == fromStart || entry.position == fromEnd);
                })) {
                return false;
            }
        }
        if (frequency != ICAL_WEEKLY_RECURRENCE && !monthDays.empty() &&
            std::none_of(monthDays.begin(), monthDays.end(),
                         [&](int value) { return names(value, civil.day, length); })) {
            return false;
        }
        const bool yearDaysCount = subDaily() || frequency == ICAL_YEARLY_RECURRENCE;
        if (yearDaysCount && !yearDays.empty() &&
            std::none_of(yearDays.begin(), yearDays.end(),
                         [&](int value) { return names(value, civil.yearDay, yearLength); })) {
            return false;
        }
        return true;
    }

    // How many times one interval of the rule can hold at most, before
    // BYSETPOS picks among them, when it holds at most `days` days.
    std::size_t largestSet(std::size_t days) const {
        const auto count = [](const std::vector<int>& values) { return std::max<std::size_t>(values.size(), 1); };
        switch (frequency) {
        case ICAL_SECONDLY_RECURRENCE:
            return 1;
        case ICAL_MINUTELY_RECURRENCE:
            return count(seconds);
        case ICAL_HOURLY_RECURRENCE:
            return count(minutes) * count(seconds);
        default:
            return days * count(hours) * count(minutes) * count(seconds);
        }
    }
};

// Whether the rule can ever give a time: some day admits it (the Gregorian
// calendar repeats every 400 years, 146,097 days, a whole number of weeks,
// so one cycle holds every combination of month, day and weekday there
// is), each time part names a time of day, and BYSETPOS names a place that
// one interval can have. Only a rule that can never occur by this measure
// is refused: the measure selects no fewer times than the rule. libical is
// not asked first: for some such rules (a sixth Monday of a month) even
// making its iterator takes long.
bool canOccur(const RuleParts& parts) {
    const auto within = [](const std::vector<int>& values, int lowest, int highest) {
        return values.empty() ||
               std::any_of(values.begin(), values.end(), [&](int value) { return value >= lowest && value <= highest; });
    };
    if (!within(parts.hours, 0, 23) || !within(parts.minutes, 0, 59) || !within(parts.seconds, 0, 60)) {
        return false;
    }
    if (std::any_of(parts.weekdays.begin(), parts.weekdays.end(),
                    [](const RuleParts::Weekday& entry) { return entry.weekday < 0 || entry.weekday > 6; })) {
        return true; // a weekday libical does not know: its iterator refuses the rule
    }
    // The most days one interval of a weekly, monthly or yearly rule holds.
    std::size_t perMonth = 0;
    std::size_t perYear = 0;
    bool admitted = !parts.selectsDays() || parts.otherCalendar;
    if (!admitted || (!parts.setPositions.empty() && !parts.otherCalendar)) {
        const std::int64_t first = daysFromCivil(2000, 1, 1);
        std::size_t inMonth = 0;
        std::size_t inYear = 0;
        for (std::int64_t day = first; day < first + 146'097; ++day) {
            const CivilDay civil = civilFromDays(day);
            if (civil.day == 1) {
                inMonth = 0;
            }
            if (civil.yearDay == 1) {
                inYear = 0;
            }
            if (parts.admits(civil)) {
                admitted = true;
                if (parts.setPositions.empty()) {
                    break;
                }
                perMonth = std::max(perMonth, ++inMonth);
                perYear = std::max(perYear, ++inYear);
            }
        }
    } else {
        perMonth = 31;
        perYear = 385; // the longest year of the calendars RSCALE may name
    }
    if (!admitted) {
        return false;
    }
    if (parts.setPositions.empty()) {
        return true;
    }
    const std::size_t days = parts.frequency == ICAL_WEEKLY_RECURRENCE    ? std::min<std::size_t>(perYear, 7)
                             : parts.frequency == ICAL_MONTHLY_RECURRENCE ? perMonth
                             : parts.frequency == ICAL_YEARLY_RECURRENCE  ? perYear
                                                                          : 1;
    const std::size_t largest = parts.largestSet(days);
    return std::any_of(parts.setPositions.begin(), parts.setPositions.end(), [&](int position) {
        return position != 0 && static_cast<std::size_t>(std::abs(position)) <= largest;
    });
}

// A zone's local time of an instant, its offset looked up once per quarter
// hour (no zone changes its offset within one).
class LocalClock {
public:
    explicit LocalClock(icaltimezone* zone) : zone_(zone) {}

    std::int64_t local(std::int64_t seconds) {
        const std::int64_t slot = floorDivide(seconds, 900);
        if (slot != slot_) {
            slot_ = slot;
            offset_ = offsetAt(slot * 900);
        }
        return seconds + offset_;
    }

    // The instant the local day after `seconds`'s begins.
    std::int64_t nextDay(std::int64_t seconds) {
        const CivilDay next = civilFromDays(floorDivide(local(seconds), 86'400) + 1);
        icaltimetype midnight = icaltime_null_time();
        midnight.year = next.year;
        midnight.month = next.month;
        midnight.day = next.day;
        midnight.zone = zone_;
        return std::max<std::int64_t>(static_cast<std::int64_t>(icaltime_as_timet_with_zone(midnight, zone_)),
                                      seconds + 1);
    }

    // The instant the zone's clock reads `local` (seconds of its days
    // since 1970) at. Where the clock is set back and reads it twice, the
    // first; where it is set forward past it, the instant the offset from
    // before the change gives (RFC 5545 reads such a local time so).
    std::int64_t instant(std::int64_t local) {
        const std::int64_t day = floorDivide(local, 86'400);
        if (day != day_) {
            // The offsets a day either side: equal, the zone keeps one
            // offset all that day.
            day_ = day;
            dayBefore_ = offsetAt(day * 86'400 - 86'400);
            dayAfter_ = offsetAt(day * 86'400 + 2 * 86'400);
        }
        if (dayBefore_ == dayAfter_) {
            return local - dayBefore_;
        }
        const std::int64_t early = local - std::max(dayBefore_, dayAfter_);
        const std::int64_t late = local - std::min(dayBefore_, dayAfter_);
        if (early + offsetAt(early) == local) {
            return early;
        }
        if (late + offsetAt(late) == local) {
            return late;
        }
        return local - dayBefore_;
    }

    static std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
        return value / divisor - (value % divisor < 0 ? 1 : 0);
    }

private:
    std::int64_t offsetAt(std::int64_t seconds) const {
        const icaltimetype time = icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, zone_);
        return daysFromCivil(time.year, time.month, time.day) * 86'400 + time.hour * 3600 + time.minute * 60 +
               time.second - seconds;
    }

    icaltimezone* zone_;
    std::int64_t slot_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t offset_ = 0;
    std::int64_t day_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t dayBefore_ = 0;
    std::int64_t dayAfter_ = 0;
};

// Whether an interval of a rule that repeats within a day can begin at a
// time of day that its BYHOUR, BYMINUTE and BYSECOND let through, as far as
// they look at the interval's start (BYSECOND does not for MINUTELY, only
// BYHOUR does for HOURLY). Intervals begin a whole step apart, so in UTC
// their times of day are the start's plus multiples of the step's greatest
// common divisor with a day, and in the zone each of them shifted by an
// offset the zone has: those at the series' start, on each day of the
// interval and through the year after it. A rule stepping a whole day from
// 03:00 never begins an interval at 03:30.
bool reachesItsTimesOfDay(const RuleParts& parts, std::int64_t step, const Timing& series, std::int64_t from,
                          std::int64_t until) {
    const bool secondly = parts.frequency == ICAL_SECONDLY_RECURRENCE;
    const bool byMinute = parts.frequency != ICAL_HOURLY_RECURRENCE && !parts.minutes.empty();
    const bool bySecond = secondly && !parts.seconds.empty();
    if (parts.hours.empty() && !byMinute && !bySecond) {
        return true;
    }
    constexpr std::int64_t day = 86'400;
    const std::int64_t gap = std::gcd(step, day);
    LocalClock clock(series.zone);
    std::set<std::int64_t> offsets{clock.local(series.startSeconds) - series.startSeconds};
    for (std::int64_t at = from, days = 0; at <= until && days < 400; at += day, ++days) {
        offsets.insert(clock.local(at) - at);
    }
    for (int month = 0; month <= 12; ++month) {
        const std::int64_t at = from + month * 30 * day;
        offsets.insert(clock.local(at) - at);
    }
    const auto has = [](const std::vector<int>& values, int value) {
        return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
    };
    for (const std::int64_t offset : offsets) {
        const std::int64_t first = ((series.startSeconds + offset) % gap + gap) % gap;
        for (std::int64_t ofDay = first; ofDay < day; ofDay += gap) {
            if (has(parts.hours, static_cast<int>(ofDay / 3600)) &&
                (!byMinute || has(parts.minutes, static_cast<int>(ofDay / 60 % 60))) &&
                (!bySecond || has(parts.seconds, static_cast<int>(ofDay % 60)))) {
                return true;
            }
        }
    }
    return false;
}

// Follows a rule that repeats within a day (SECONDLY, MINUTELY, HOURLY)
// from `series.startSeconds` by whole intervals, itself rather than
// through libical: libical looks for the next time second by second, with
// no bound, and a rule whose days are rare (or never come) keeps one call
// busy for as long as the process runs. Here a day, hour or minute that
// the rule leaves out is jumped over whole, a rule without COUNT starts at
// the interval, and every interval looked at counts as a step. BYHOUR,
// BYMINUTE and BYSECOND limit or expand as RFC 5545 says; BYSETPOS picks
// among one interval's times.
//
// The intervals are whole steps of elapsed time, as libical takes them,
// except for a rule with BYHOUR: the hours it names are the zone's clock's,
// so its intervals are counted on that clock. Stepped in elapsed time,
// every two hours from 08:00 would fall on odd hours of the clock once it
// has been set forward, which BYHOUR then rejects. On the clock, a time the
// clock skips is the instant the offset before the change gives, which the
// next times of the clock may repeat: each instant is listed and counted
// once, none before one already listed.
Walk walkWithinDays(const icalrecurrencetype& rule, const RuleParts& parts, const Timing& series,
                    std::optional<std::int64_t> untilSeconds, std::int64_t from, std::int64_t until,
                    StepBudget& budget, const std::function<bool(std::int64_t)>& take) {
    const std::int64_t unit = parts.frequency == ICAL_SECONDLY_RECURRENCE   ? 1
                              : parts.frequency == ICAL_MINUTELY_RECURRENCE ? 60
                                                                            : 3600;
    const std::int64_t step = unit * std::max<std::int64_t>(rule.interval, 1);
    // The times of one interval lie within its own minute (MINUTELY) or
    // hour (HOURLY) of local time, the one its start falls in.
    const bool expandsSeconds = parts.frequency != ICAL_SECONDLY_RECURRENCE && !parts.seconds.empty();
    const bool expandsMinutes = parts.frequency == ICAL_HOURLY_RECURRENCE && !parts.minutes.empty();
    const bool limitsMinutes = parts.frequency != ICAL_HOURLY_RECURRENCE && !parts.minutes.empty();
    const bool limitsSeconds = parts.frequency == ICAL_SECONDLY_RECURRENCE && !parts.seconds.empty();
    const bool local = parts.selectsDays() || !parts.hours.empty() || !parts.minutes.empty() || !parts.seconds.empty();
    const auto contains = [](const std::vector<int>& values, int value) {
        return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
    };
    LocalClock clock(series.zone);
    // Intervals are stepped on a line of seconds: the zone's clock for a
    // rule with BYHOUR, else elapsed time. Where each point of the line is
    // on the clock, and when it is.
    const bool onTheClock = !parts.hours.empty();
    const auto clockOf = [&](std::int64_t point) { return onTheClock ? point : clock.local(point); };
    const auto instantOf = [&](std::int64_t point) { return onTheClock ? clock.instant(point) : point; };
    const auto pointOf = [&](std::int64_t instant) { return onTheClock ? clock.local(instant) : instant; };
    const std::int64_t first = pointOf(series.startSeconds);

    // Without COUNT nothing before the interval matters: start one
    // interval (and on the clock, the hour it may be set by) before its
    // first. Each interval of a rule without BY parts that look at the
    // clock holds one time, its start, so there the intervals jumped over
    // are counted towards COUNT instead.
    std::int64_t index = 0;
    const std::int64_t earliest = from - series.duration - unit;
    if ((rule.count == 0 || !local) && earliest > series.startSeconds) {
        const std::int64_t earliestPoint = pointOf(earliest) - (onTheClock ? 3600 : 0);
        index = std::max<std::int64_t>((earliestPoint - first) / step - 1, 0);
    } else if (rule.count > 0 && earliest > series.startSeconds) {
        // Stepped from its start: a step for each interval looked at, and
        // none jumps further than a day and an interval, on the way to the
        // window, unless COUNT ends it sooner (an interval holds at most
        // `largestSet(1)` times).
        const std::int64_t intervals = (earliest - series.startSeconds) / (step + 93'600);
        const auto perInterval = static_cast<std::int64_t>(parts.largestSet(1));
        if (!budget.foresee(std::min<std::int64_t>(intervals, rule.count / perInterval))) {
            return Walk::givenUp;
        }
    }
    std::int64_t counted = local ? 0 : index;
    std::optional<std::int64_t> latest; // the last start handed on
    std::vector<std::int64_t> times;
    while (true) {
        if (!budget.take(1)) {
            return Walk::givenUp;
        }
        // An interval's times may come before its start (up to the start
        // of its minute or hour), never a whole unit before it.
        const std::int64_t begin = first + index * step;
        const std::int64_t beginInstant = instantOf(begin);
        if (beginInstant - unit >= until || (untilSeconds && beginInstant - unit > *untilSeconds)) {
            return Walk::finished;
        }
        times.clear();
        std::int64_t skipTo = 0; // the next point worth looking at, when the whole interval is left out
        if (!local) {
            times.push_back(begin);
        } else {
            const std::int64_t localBegin = clockOf(begin);
            const std::int64_t dayNumber = LocalClock::floorDivide(localBegin, 86'400);
            const std::int64_t ofDay = localBegin - dayNumber * 86'400;
            const int hour = static_cast<int>(ofDay / 3600);
            const int minute = static_cast<int>(ofDay / 60 % 60);
            const int second = static_cast<int>(ofDay % 60);
            if (!parts.admits(civilFromDays(dayNumber))) {
                skipTo = onTheClock ? (dayNumber + 1) * 86'400 : clock.nextDay(begin);
            } else if (!contains(parts.hours, hour)) {
                skipTo = begin + 3600 - ofDay % 3600;
            } else if (limitsMinutes && !contains(parts.minutes, minute)) {
                skipTo = begin + 60 - second;
            } else if (limitsSeconds && !contains(parts.seconds, second)) {
                // stepped over one interval at a time
            } else {
                const std::int64_t hourStart = begin - ofDay % 3600;
                const std::int64_t minuteStart = begin - second;
                const std::vector<int> ownMinute{minute};
                const std::vector<int> ownSecond{second};
                const std::vector<int>& minutes = expandsMinutes ? parts.minutes : ownMinute;
                const std::vector<int>& seconds = expandsSeconds ? parts.seconds : ownSecond;
                for (int atMinute : minutes) {
                    for (int atSecond : seconds) {
                        if (atMinute < 0 || atMinute > 59 || atSecond < 0 || atSecond > 60) {
                            continue;
                        }
                        times.push_back(parts.frequency == ICAL_HOURLY_RECURRENCE
                                            ? hourStart + atMinute * 60 + atSecond
                                            : minuteStart + atSecond);
                    }
                }
            }
        }
        if (!parts.setPositions.empty() && !times.empty()) {
            std::vector<std::int64_t> picked;
            const auto size = static_cast<std::int64_t>(times.size());
            for (int position : parts.setPositions) {
                const std::int64_t at = position > 0 ? position - 1 : size + position;
                if (position != 0 && at >= 0 && at < size) {
                    picked.push_back(times[static_cast<std::size_t>(at)]);
                }
            }
            std::sort(picked.begin(), picked.end());
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
            times = std::move(picked);
        }
        for (const std::int64_t point : times) {
            const std::int64_t start = instantOf(point);
            if (start < series.startSeconds || (latest && start <= *latest)) {
                continue; // nothing of a series comes before its start, nor twice
            }
            if (start >= until || (untilSeconds && start > *untilSeconds)) {
                return Walk::finished;
            }
            if (rule.count > 0 && ++counted > rule.count) {
                return Walk::finished;
            }
            latest = start;
            if (start + series.duration > from && !take(start)) {
                return Walk::finished;
            }
        }
        std::int64_t next = index + 1;
        if (skipTo > begin) {
            next = std::max(next, (skipTo - first + step - 1) / step);
        }
        index = next;
    }
}

// Sorts the values of one BY part of a rule in place, up to its end mark:
// libical hands out an interval's times in the order the part gives them.
void sortPart(short* values, std::size_t size) {
    std::size_t length = 0;
    while (length < size && values[length] != ICAL_RECURRENCE_ARRAY_MAX) {
        ++length;
    }
    std::sort(values, values + length);
}

// The period of a daily or weekly rule that `seconds` falls in, as a number
// that grows with time: its local day, or its week from the rule's first
// day of the week (WKST, Monday unless given).
std::int64_t periodOf(std::int64_t seconds, icalrecurrencetype_frequency frequency, int weekStart,
                      LocalClock& clock) {
    const std::int64_t day = LocalClock::floorDivide(clock.local(seconds), 86'400);
    if (frequency != ICAL_WEEKLY_RECURRENCE) {
        return day;
    }
    // Day 0, 1 January 1970, was a Thursday (weekday 4).
    return LocalClock::floorDivide(day + 4 - weekStart, 7);
}

// The local midnight that a period of `periodOf` begins at.
icaltimetype periodStart(std::int64_t period, icalrecurrencetype_frequency frequency, int weekStart,
                         icaltimezone* zone) {
    const CivilDay civil = civilFromDays(frequency == ICAL_WEEKLY_RECURRENCE ? period * 7 + weekStart - 4 : period);
    icaltimetype midnight = icaltime_null_time();
    midnight.year = civil.year;
    midnight.month = civil.month;
    midnight.day = civil.day;
    midnight.zone = zone;
    return midnight;
}

// Follows one RRULE or EXRULE of the series and hands `take` every start
// whose occurrence overlaps [from, until), in order, until `take` answers
// false. UNTIL as a date includes that whole day, as libecal reads it. A
// rule that can never occur is not followed at all; one libical cannot
// follow, or one that needs more steps than `budget` has left, is given up.
Walk walk(icalrecurrencetype rule, const Timing& series, std::int64_t from, std::int64_t until, StepBudget& budget,
          const std::function<bool(std::int64_t)>& take) {
    std::optional<std::int64_t> untilSeconds;
    if (!icaltime_is_null_time(rule.until)) {
        if (!icaltime_is_utc(rule.until)) {
            rule.until.zone = series.zone;
        }
        if (rule.until.is_date) {
            icaltime_adjust(&rule.until, 1, 0, 0, 0);
            rule.until.is_date = 0;
            rule.until.hour = rule.until.minute = rule.until.second = 0;
        }
        const icaltimezone* zone = icaltime_is_utc(rule.until) ? icaltimezone_get_utc_timezone() : series.zone;
        untilSeconds = static_cast<std::int64_t>(icaltime_as_timet_with_zone(rule.until, zone));
        if (*untilSeconds + series.duration <= from) {
            return Walk::finished; // ended before the interval
        }
    }
    const RuleParts parts(rule);
    if (!canOccur(parts)) {
        return Walk::neverOccurs;
    }
    if (parts.subDaily()) {
        const std::int64_t unit = parts.frequency == ICAL_SECONDLY_RECURRENCE   ? 1
                                  : parts.frequency == ICAL_MINUTELY_RECURRENCE ? 60
                                                                                : 3600;
        if (!reachesItsTimesOfDay(parts, unit * std::max<std::int64_t>(rule.interval, 1), series, from, until)) {
            return Walk::neverOccurs;
        }
    }
    // libical matches a daily rule's BYMONTHDAY only as a day from the
    // start of the month: one counted from the end ("-1") it never finds,
    // and it looks for it as far as its calendar goes within one call.
    // Every day (INTERVAL=1) with no weekday ordinals, the monthly rule of
    // the same parts names the same days, which libical follows (BYSETPOS
    // still picks within each day, below); any other such rule is not
    // followed and is named.
    if (parts.frequency == ICAL_DAILY_RECURRENCE &&
        std::any_of(parts.monthDays.begin(), parts.monthDays.end(), [](int value) { return value < 0; })) {
        const std::vector<int> days = partValues(rule.by_day, ICAL_BY_DAY_SIZE);
        if (rule.interval > 1 || std::any_of(days.begin(), days.end(), [](int day) {
                return icalrecurrencetype_day_position(static_cast<short>(day)) != 0;
            })) {
            return Walk::givenUp;
        }
        rule.freq = ICAL_MONTHLY_RECURRENCE;
    }
    // A value given twice in a BY part gives libical's iterator the same
    // time twice, which would read as the end of the rule below.
    dropRepeats(rule.by_second, ICAL_BY_SECOND_SIZE);
    dropRepeats(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    dropRepeats(rule.by_hour, ICAL_BY_HOUR_SIZE);
    dropRepeats(rule.by_day, ICAL_BY_DAY_SIZE);
    dropRepeats(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    dropRepeats(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
    dropRepeats(rule.by_week_no, ICAL_BY_WEEKNO_SIZE);
    dropRepeats(rule.by_month, ICAL_BY_MONTH_SIZE);
    dropRepeats(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    sortPart(rule.by_second, ICAL_BY_SECOND_SIZE);
    sortPart(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    sortPart(rule.by_hour, ICAL_BY_HOUR_SIZE);
    if (parts.subDaily()) {
        if (parts.otherCalendar && parts.selectsDays()) {
            return Walk::givenUp; // its days are another calendar's: not bounded here
        }
        const std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> check(
            icalrecur_iterator_new(rule, series.start), icalrecur_iterator_free);
        if (!check) {
            return Walk::givenUp; // a rule libical refuses is no rule to follow
        }
        return walkWithinDays(rule, parts, series, untilSeconds, from, until, budget, take);
    }

    // libical ignores BYSETPOS in a daily or weekly rule: there the rule's
    // times of each day or week are gathered, and picked among, here, and
    // COUNT, which counts the times picked, is counted here too.
    const bool picksHere = !parts.setPositions.empty() &&
                           (parts.frequency == ICAL_DAILY_RECURRENCE || parts.frequency == ICAL_WEEKLY_RECURRENCE);
    const int count = rule.count;
    if (picksHere) {
        rule.by_set_pos[0] = ICAL_RECURRENCE_ARRAY_MAX;
        rule.count = 0;
    }
    const int weekStart =
        (rule.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : rule.week_start) - ICAL_SUNDAY_WEEKDAY;
    LocalClock clock(series.zone);
    icaltimetype first = series.start;
    if (picksHere) {
        // libical hands out no time before DTSTART, yet BYSETPOS picks among
        // the times of the whole day or week that DTSTART falls in: the
        // iterator starts where that period begins, with the parts DTSTART
        // stood for written out, and the times before DTSTART are left out
        // below.
        const auto fill = [](short* values, int value) {
            if (values[0] == ICAL_RECURRENCE_ARRAY_MAX) {
                values[0] = static_cast<short>(value);
                values[1] = ICAL_RECURRENCE_ARRAY_MAX;
            }
        };
        fill(rule.by_hour, series.start.hour);
        fill(rule.by_minute, series.start.minute);
        fill(rule.by_second, series.start.second);
        if (parts.frequency == ICAL_WEEKLY_RECURRENCE) {
            fill(rule.by_day, icaltime_day_of_week(series.start));
        }
        first = periodStart(periodOf(series.startSeconds, parts.frequency, weekStart, clock), parts.frequency,
                            weekStart, series.zone);
    }
    const std::int64_t unitSeconds = rule.freq == ICAL_DAILY_RECURRENCE     ? 86'400
                                     : rule.freq == ICAL_WEEKLY_RECURRENCE  ? 7 * 86'400
                                     : rule.freq == ICAL_MONTHLY_RECURRENCE ? 28 * 86'400
                                                                            : 365 * 86'400;
    // A rule with COUNT is stepped from its start: on its way to the
    // window it takes at least a step for each unit of its frequency (as
    // steps are counted below), unless COUNT ends it sooner, each of its
    // times a step. A daily rule from 1900 is known to need 46,000 steps
    // before it is followed.
    if (count > 0 && !budget.foresee(std::min<std::int64_t>(
                         std::max<std::int64_t>(from - series.duration - series.startSeconds, 0) / unitSeconds,
                         count))) {
        return Walk::givenUp;
    }
    const std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> iterator(
        icalrecur_iterator_new(rule, first), icalrecur_iterator_free);
    if (!iterator) {
        return Walk::givenUp; // a rule libical refuses is no rule to follow
    }

    // Without COUNT nothing before the interval matters: the iterator
    // starts there (libical keeps the rule's intervals where DTSTART puts
    // them), at the start of its day or week where times are picked here.
    std::int64_t previous = series.startSeconds;
    if (count == 0) {
        icaltimetype target = icaltime_from_timet_with_zone(static_cast<time_t>(from - series.duration), 0,
                                                            series.zone);
        if (picksHere) {
            target = periodStart(periodOf(from - series.duration, parts.frequency, weekStart, clock), parts.frequency,
                                 weekStart, series.zone);
        }
        const auto targetSeconds = static_cast<std::int64_t>(icaltime_as_timet_with_zone(target, series.zone));
        if (targetSeconds > series.startSeconds && icalrecur_iterator_set_start(iterator.get(), target)) {
            previous = targetSeconds;
        }
    }
    // Each time libical hands out takes as many steps as it has moved on,
    // since the walk began, units of the frequency beyond those taken
    // already, and at least one.
    const std::int64_t origin = previous;
    std::int64_t charged = 0;
    std::int64_t counted = 0;
    // Hands one start on; false once the rule has ended for this walk.
    const auto offer = [&](std::int64_t start) {
        if (start < series.startSeconds) {
            return true; // nothing of a series comes before its start
        }
        if (start >= until || (picksHere && count > 0 && ++counted > count)) {
            return false;
        }
        return start + series.duration <= from || take(start);
    };
    std::vector<std::int64_t> period;
    std::int64_t periodKey = 0;
    // The times of the period gathered, picked by BYSETPOS and handed on.
    const auto offerPeriod = [&] {
        std::sort(period.begin(), period.end());
        const auto size = static_cast<std::int64_t>(period.size());
        std::vector<std::int64_t> picked;
        for (int position : parts.setPositions) {
            const std::int64_t at = position > 0 ? position - 1 : size + position;
            if (position != 0 && at >= 0 && at < size) {
                picked.push_back(period[static_cast<std::size_t>(at)]);
            }
        }
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        period.clear();
        return std::all_of(picked.begin(), picked.end(), offer);
    };
    icaltimetype last = icaltime_null_time();
    while (true) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        // libical repeats its last time when a rule cannot go on.
        if (icaltime_is_null_time(next) || (!icaltime_is_null_time(last) && icaltime_compare(next, last) == 0)) {
            if (picksHere && !period.empty()) {
                offerPeriod();
            }
            return Walk::finished;
        }
        last = next;
        const std::int64_t start = static_cast<std::int64_t>(icaltime_as_timet_with_zone(next, series.zone));
        // Taken before the time is looked at, the one that ends the walk
        // too: the steps to the window are then at least those foreseen.
        const std::int64_t steps = std::max<std::int64_t>((start - origin) / unitSeconds - charged, 1);
        if (!budget.take(steps)) {
            return Walk::givenUp;
        }
        charged += steps;
        if (!picksHere) {
            if (!offer(start)) {
                return Walk::finished;
            }
        } else {
            const std::int64_t key = periodOf(start, parts.frequency, weekStart, clock);
            if (!period.empty() && key != periodKey && !offerPeriod()) {
                return Walk::finished;
            }
            if (period.empty() && start >= until) {
                return Walk::finished;
            }
            periodKey = key;
            period.push_back(start);
        }
    }
}

} // namespace

void SeriesExpander::StepBudget::startSeries() {
    ownLeft = bounds.ownSteps;
    seriesLeft = bounds.seriesSteps;
}

bool SeriesExpander::StepBudget::foresee(std::int64_t least) {
    if (least <= ownLeft) {
        return true;
    }
    ownLeft = 0;
    return least <= std::min(seriesLeft, sharedLeft);
}

bool SeriesExpander::StepBudget::take(std::int64_t steps) {
    if (steps > seriesLeft) {
        return false;
    }
    const std::int64_t own = std::min(steps, ownLeft);
    if (steps - own > sharedLeft) {
        return false;
    }
    ownLeft -= own;
    sharedLeft -= steps - own;
    seriesLeft -= steps;
    taken += steps;
    sinceCheck += steps;
    if (sinceCheck >= stepsBetweenChecks) {
        sinceCheck = 0;
        if (interrupt) {
            interrupt();
        }
    }
    return true;
}

SeriesExpander::SeriesExpander(ZoneOf zoneOf, std::int64_t from, std::int64_t until, Bounds bounds,
                               std::function<void()> interrupt)
    : zoneOf_(std::move(zoneOf)), from_(from), until_(until) {
    budget_.bounds = bounds;
    budget_.interrupt = std::move(interrupt);
    budget_.sharedLeft = bounds.sharedSteps;
}

std::optional<SeriesExpander::Timing> SeriesExpander::timing(icalcomponent* component) const {
    icaltimetype start = icalcomponent_get_dtstart(component);
    if (icaltime_is_null_time(start) || start.is_date) {
        return std::nullopt; // no start, or all-day: never listed
    }
    Timing result;
    result.zone = zoneOf_(start, icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY));
    start.zone = result.zone;
    result.start = start;
    result.startSeconds = seconds(start, result.zone);
    result.duration = 0;
    if (icalproperty* property = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(property);
        if (!icaltime_is_null_time(end)) {
            result.duration = seconds(end, zoneOf_(end, property)) - result.startSeconds;
        }
    } else if (icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
        result.duration = icaldurationtype_as_int(icalcomponent_get_duration(component));
    }
    result.duration = std::max<std::int64_t>(result.duration, 0);
    return result;
}

SeriesExpander::Expansion SeriesExpander::expand(icalcomponent* component, const Timing& series, std::size_t limit,
                                                 const std::set<std::int64_t>& replaced) {
    const std::int64_t from = from_;
    const std::int64_t until = until_;
    StepBudget& budget = budget_;
    const char* uid = icalcomponent_get_uid(component);
    Expansion result;
    budget.startSeries();
    auto leftOut = [&](const char* what, Walk walked) {
        if (walked == Walk::finished) {
            return;
        }
        if (walked == Walk::neverOccurs) {
            log().error(std::string("left out the ") + what + " of the series " + (uid ? uid : "") +
                        ": it names times that never occur");
        } else {
            log().error(std::string("stopped following the ") + what + " of the series " + (uid ? uid : "") +
                        ": libical cannot follow it, or it needs more steps than it may take");
        }
        // An exclusion that never occurs leaves nothing out; a series left
        // out whole says so over one whose rule merely adds nothing.
        if ((std::string_view(what) != "EXRULE" || walked != Walk::neverOccurs) &&
            result.leftOut != Walk::givenUp) {
            result.leftOut = walked;
        }
    };
    Exclusions exclusions;
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype time = icalproperty_get_exdate(property);
        if (icaltime_is_null_time(time)) {
            continue;
        }
        if (time.is_date) {
            exclusions.days.insert({time.year, time.month, time.day});
        } else {
            exclusions.starts.insert(seconds(time, zoneOf_(time, property)));
        }
    }
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_EXRULE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_EXRULE_PROPERTY)) {
        const Walk walked = walk(icalproperty_get_exrule(property), series, from, until, budget,
                                 [&](std::int64_t start) {
                                     exclusions.starts.insert(start);
                                     return true;
                                 });
        leftOut("EXRULE", walked);
    }
    if (result.leftOut != Walk::finished) {
        return result;
    }
    auto wanted = [&](std::int64_t start) {
        return !replaced.count(start) && !exclusions.excludes(start, series.zone);
    };

    std::map<std::int64_t, std::int64_t>& found = result.found;
    if (overlaps(series.startSeconds, series.duration, from, until) && wanted(series.startSeconds)) {
        found.emplace(series.startSeconds, series.duration);
    }
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
        // The earliest `limit` of all rules together are among each rule's
        // earliest `limit`.
        std::size_t taken = 0;
        const Walk walked = walk(icalproperty_get_rrule(property), series, from, until, budget,
                                 [&](std::int64_t start) {
                                     if (!wanted(start)) {
                                         return true;
                                     }
                                     found.emplace(start, series.duration);
                                     return ++taken < limit;
                                 });
        leftOut("RRULE", walked);
        if (result.leftOut == Walk::givenUp) {
            found.clear();
            return result;
        }
        // A rule that never occurs adds no time: the series is still its
        // DTSTART, its other rules' times and its RDATEs.
    }
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
        icaltimetype time = date.time;
        std::int64_t duration = series.duration;
        if (icaltime_is_null_time(time)) {
            time = date.period.start;
            if (icaltime_is_null_time(time)) {
                continue;
            }
            if (!icaltime_is_null_time(date.period.end)) {
                duration = seconds(date.period.end, zoneOf_(date.period.end, property)) -
                           seconds(time, zoneOf_(time, property));
            } else if (!icaldurationtype_is_null_duration(date.period.duration)) {
                duration = icaldurationtype_as_int(date.period.duration);
            }
        }
        if (time.is_date) {
            continue; // a day within a timed series: no time to begin at
        }
        // A time without a zone of its own is in the series' zone.
        icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        icaltimezone* zone = icaltime_is_utc(time) || tzid ? zoneOf_(time, property) : series.zone;
        const std::int64_t start = seconds(time, zone);
        duration = std::max<std::int64_t>(duration, 0);
        if (overlaps(start, duration, from, until) && wanted(start)) {
            found.emplace(start, duration);
        }
    }
    while (found.size() > limit) {
        found.erase(std::prev(found.end()));
    }
    return result;
}

} // namespace mirvak
