/*
 * Turns a corpus of meetings into one rhythm report for the week, month or year around `now`. Each
 * meeting is reduced to its start, usable duration and starting day, then sorted into lists of
 * consecutive days for the current period, the one before it and the past year. One walk over the
 * current list gathers chains, after-hours meetings, free time and the hour grid. The grid holds
 * sums until that walk is over; only then is it averaged, and the busiest hour is read from the
 * averages.
 */
#include "MirvakCore/explore/MeetingRhythm.h"

#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace mirvak::MeetingRhythm {
namespace {

using Interval = ExploreRhythm::Interval;
using RhythmMeeting = ExploreRhythm::Meeting;
using Day = ExploreRhythm::Day;

constexpr double secondsPerHour = 3'600;
constexpr double thirtyDays = 2'592'000;
constexpr double backToBackGap = 600;
constexpr double shortestFreeStretch = 3'600;
// The grid spreads a meeting over at most a leap year of hours: a damaged
// duration must not keep the build walking hour by hour for ever.
constexpr int longestSpreadHours = 366 * 24;

Date later(Date a, Date b) { return a < b ? b : a; }
Date earlier(Date a, Date b) { return b < a ? b : a; }
Date plus(Date date, double seconds) { return Date{date.secondsSince1970 + seconds}; }

// Infinite and NaN durations of a damaged manifest count as 0, like
// negative ones.
double usableDuration(double duration) { return std::isfinite(duration) && duration >= 0 ? duration : 0; }

// An end before the start gives an empty interval at `start`, never one of negative length.
Interval nonNegative(Date start, Date end) { return Interval{start, later(start, end)}; }

struct Periods {
    Interval current;
    Interval previous;
};

// Covers 365 calendar days with today as the last: 364 days back up to the start of tomorrow.
Interval yearInterval(Date today, Date now, const ZonedCalendar& calendar) {
    return Interval{calendar.addingDays(today, -364).value_or(today), calendar.addingDays(today, 1).value_or(now)};
}

Periods periods(ExploreRhythm::Scope scope, Date today, Date now, const ZonedCalendar& calendar) {
    switch (scope) {
    case ExploreRhythm::Scope::week: {
        const MeetingDigestPeriod week = MeetingDigestPeriod::week(now, calendar);
        const MeetingDigestPeriod before = week.previous(calendar);
        return {nonNegative(week.start, week.end), nonNegative(before.start, before.end)};
    }
    case ExploreRhythm::Scope::month: {
        const auto month = calendar.monthInterval(now);
        const Interval current =
            month ? Interval{month->first, month->second} : Interval{today, plus(today, thirtyDays)};
        // The previous period ends exactly where the current one starts, so the two leave no gap.
        // If the calendar cannot step back a month, it is empty.
        return {current, Interval{calendar.addingMonths(current.start, -1).value_or(current.start), current.start}};
    }
    case ExploreRhythm::Scope::year: {
        const Interval current = yearInterval(today, now, calendar);
        return {current, Interval{calendar.addingDays(current.start, -365).value_or(current.start), current.start}};
    }
    }
    return {};
}

// The rhythm meetings with the start of their day, worked out once each.
struct Placed {
    RhythmMeeting meeting;
    std::optional<Date> day;
};

// Lists every day in order, also those without a meeting, from the later of the period's start and
// the first recording day up to today or the period's end. Starting at the first recording keeps
// earlier days from entering the averages as empty ones. Meetings are grouped by day first, then
// moved into their entry; those later than `now` or without a worked-out day are left out.
std::vector<Day> dayList(const std::vector<Placed>& meetings, Interval interval, Date now, Date today,
                         Date recordingStartDay, const ZonedCalendar& calendar) {
    std::map<Date, std::vector<RhythmMeeting>> groups;
    for (const Placed& placed : meetings) {
        const Date start = placed.meeting.start;
        if (interval.start <= start && start <= interval.end && start <= now && placed.day) {
            groups[*placed.day].push_back(placed.meeting);
        }
    }
    std::vector<Day> days;
    std::optional<Date> day = later(recordingStartDay, calendar.startOfDay(interval.start).value_or(interval.start));
    while (day && *day < interval.end && *day <= today) {
        Day entry{*day, {}};
        if (auto found = groups.find(*day); found != groups.end()) {
            entry.meetings = std::move(found->second);
            // The gap and free time calculations rely on this order by start; equal starts keep
            // their corpus order.
            std::stable_sort(entry.meetings.begin(), entry.meetings.end(),
                             [](const RhythmMeeting& a, const RhythmMeeting& b) { return a.start < b.start; });
        }
        days.push_back(std::move(entry));
        // Back to the day's first moment: where a clock change skips
        // midnight, a calendar day later on the clock is not the next
        // day's start.
        const auto next = calendar.addingDays(*day, 1);
        day = next ? calendar.startOfDay(*next) : std::nullopt;
        // A day that does not move forward ends the list, as the loop would otherwise never
        // finish.
        if (day && !(*day > days.back().day)) {
            break;
        }
    }
    return days;
}

// The time of day as a decimal hour, so 9:30 gives 9.5. Seconds are dropped, and a date the
// calendar cannot split gives 0.
double clockHours(const ZonedCalendar& calendar, Date date) {
    const auto fields = calendar.fields(date);
    return fields ? fields->hour + fields->minute / 60.0 : 0;
}

bool isAfterHours(const RhythmMeeting& meeting, bool weekend, WorkingHours hours, const ZonedCalendar& calendar) {
    if (weekend) {
        return true;
    }
    const auto start = calendar.fields(meeting.start);
    if ((start ? start->hour : 0) < hours.lower) {
        return true;
    }
    // Clock hours step by whole minutes, about 0.0167 each, so the margin absorbs rounding but not
    // a minute: with an upper hour of 17, an end at 17:00:59 still counts as 17.0 and is inside,
    // while 17:01 is after hours.
    if (clockHours(calendar, meeting.end()) > hours.upper + 0.01) {
        return true;
    }
    // A meeting running past midnight ends at an early hour of the next
    // day, which the clock alone would put inside the working hours.
    const auto startDay = calendar.startOfDay(meeting.start);
    const auto endDay = calendar.startOfDay(meeting.end());
    return startDay && endDay && *endDay > *startDay;
}

// Cuts the meeting at the hour boundaries and adds the minutes of each piece to the cell of its
// own weekday and hour. A start at 9:50 lasting 1,800 seconds adds 10 minutes to hour 9 and 20 to
// hour 10. Pieces after midnight go to the row of the next weekday.
void spreadOverHours(const RhythmMeeting& meeting, ExploreRhythm::Grid& grid, const ZonedCalendar& calendar) {
    // A meeting of no length still counts as one second, so its hour is not left blank.
    double remainder = std::max(meeting.duration, 1.0);
    Date cursor = meeting.start;
    for (int step = 0; step < longestSpreadHours && remainder > 0; ++step) {
        const auto hour = calendar.hourInterval(cursor);
        Date slotEnd = hour ? hour->second : plus(cursor, secondsPerHour);
        // A slot that does not end after the cursor would stall the walk, so a plain hour is used
        // in its place.
        if (!(slotEnd > cursor)) {
            slotEnd = plus(cursor, secondsPerHour);
        }
        const double chunk = std::min(slotEnd.secondsSince1970 - cursor.secondsSince1970, remainder);
        const auto weekday = calendar.weekday(cursor);
        const auto fields = calendar.fields(cursor);
        if (weekday && fields && *weekday >= 1 && *weekday <= 7 && fields->hour >= 0 && fields->hour < 24) {
            grid[static_cast<std::size_t>(*weekday - 1)][static_cast<std::size_t>(fields->hour)] += chunk / 60;
        }
        // At least a second is taken off per step, so tiny pieces cannot stretch the loop.
        remainder -= std::max(chunk, 1.0);
        cursor = slotEnd;
    }
}

struct FreeTime {
    double seconds = 0;
    std::optional<Interval> largest;

    void add(Date from, Date to) {
        const Interval stretch{from, to};
        seconds += stretch.duration();
        // Of equally long stretches the first one added stays the largest.
        if (!largest || stretch.duration() > largest->duration()) {
            largest = stretch;
        }
    }
};

// Walks a cursor through the working hours and counts the gaps between meetings that last an hour
// or more. With hours 9 to 17 on a past day and meetings at 10:00–11:00 and 11:30–12:00, it adds
// 9–10 and 12–17 but not the half hour: six hours in all, the largest being 12–17. The meetings
// must be sorted by start.
void addFreeTime(const Day& day, Date now, WorkingHours hours, const ZonedCalendar& calendar, FreeTime& free) {
    const auto fields = calendar.fields(day.day);
    if (!fields) {
        return;
    }
    const auto workStart = calendar.date(fields->year, fields->month, fields->day, hours.lower);
    const auto workEnd = calendar.date(fields->year, fields->month, fields->day, hours.upper);
    // A working day that has not begun yet has no free time to count.
    if (!workStart || !workEnd || !(*workStart < now)) {
        return;
    }
    // Today's window stops at `now`, so the hours still ahead are not counted as free.
    const Date windowEnd = earlier(*workEnd, later(*workStart, now));
    Date cursor = *workStart;
    auto visit = [&](Date start, Date end) {
        const Date boundary = earlier(start, windowEnd);
        if (boundary.secondsSince1970 - cursor.secondsSince1970 >= shortestFreeStretch) {
            free.add(cursor, boundary);
        }
        // The cursor never moves back: a meeting at 10:30–11:00 inside one at 10:00–12:00 leaves
        // it at 12:00.
        cursor = later(cursor, earlier(end, windowEnd));
    };
    for (const RhythmMeeting& meeting : day.meetings) {
        visit(meeting.start, meeting.end());
    }
    // An empty visit at the window's end counts the stretch after the last meeting, or the whole
    // window on a day without meetings.
    visit(windowEnd, windowEnd);
}

// `weekend` runs parallel to `days`. Weekdays without meetings count in the divisor and lower the
// average; a list without weekdays has no average, which differs from an average of 0.
std::optional<double> weekdayAverage(const std::vector<Day>& days, const std::vector<bool>& weekend) {
    double total = 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (!weekend[i]) {
            total += days[i].seconds();
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    return total / static_cast<double>(count);
}

std::vector<bool> weekendDays(const std::vector<Day>& days, const ZonedCalendar& calendar) {
    std::vector<bool> result;
    result.reserve(days.size());
    for (const Day& day : days) {
        result.push_back(calendar.isWeekend(day.day));
    }
    return result;
}

} // namespace

ExploreRhythm build(const ExploreCorpus& corpus, ExploreRhythm::Scope scope, Date now, const ZonedCalendar& calendar,
                    WorkingHours workingHours) {
    ExploreRhythm result;
    result.scope = scope;
    const Date today = calendar.startOfDay(now).value_or(now);
    const Periods spans = periods(scope, today, now, calendar);
    result.period = spans.current;

    std::vector<Placed> meetings;
    meetings.reserve(corpus.meetings().size());
    std::optional<Date> earliest;
    for (const auto& meeting : corpus.meetings()) {
        earliest = earliest ? earlier(*earliest, meeting->startedAt) : meeting->startedAt;
    }
    // The whole corpus decides the first recording day, not just the period. Without meetings it
    // is today, so no earlier day is listed.
    const Date recordingStartDay = earliest ? calendar.startOfDay(*earliest).value_or(today) : today;
    const Interval year = yearInterval(today, now, calendar);
    // The year is included whatever the scope, because the year list is filled from the same
    // placed meetings.
    const Date earliestShown = earlier(earlier(spans.current.start, spans.previous.start), year.start);
    for (const auto& meeting : corpus.meetings()) {
        Placed placed{{meeting->id, meeting->displayTitle(), meeting->startedAt, usableDuration(meeting->duration)},
                      std::nullopt};
        // Only meetings some day list can hold need their day.
        if (earliestShown <= placed.meeting.start && placed.meeting.start <= now) {
            placed.day = calendar.startOfDay(placed.meeting.start);
        }
        meetings.push_back(std::move(placed));
    }

    result.days = dayList(meetings, spans.current, now, today, recordingStartDay, calendar);
    const std::vector<Day> previousDays = dayList(meetings, spans.previous, now, today, recordingStartDay, calendar);
    const std::vector<bool> weekend = weekendDays(result.days, calendar);

    std::array<std::int64_t, 7> weekdayCounts{};
    std::vector<double> startHours;
    FreeTime free;
    for (std::size_t d = 0; d < result.days.size(); ++d) {
        const Day& day = result.days[d];
        if (const auto weekday = calendar.weekday(day.day); weekday && *weekday >= 1 && *weekday <= 7) {
            ++weekdayCounts[static_cast<std::size_t>(*weekday - 1)];
        }
        // Counts the meetings of the current chain. It restarts with each day, so a chain never
        // joins two days.
        std::int64_t run = 1;
        for (std::size_t m = 0; m < day.meetings.size(); ++m) {
            const RhythmMeeting& meeting = day.meetings[m];
            startHours.push_back(clockHours(calendar, meeting.start));
            if (isAfterHours(meeting, weekend[d], workingHours, calendar)) {
                ++result.afterHours;
            }
            if (m > 0) {
                const double gap = meeting.start.secondsSince1970 - day.meetings[m - 1].end().secondsSince1970;
                // Overlapping meetings give a negative gap and count too. Gaps of 5, 10 and 60
                // minutes between four meetings make two back-to-back pairs and a longest chain of
                // 3.
                if (gap <= backToBackGap) {
                    ++result.backToBack;
                    ++run;
                    result.longestChain = std::max(result.longestChain, run);
                } else {
                    run = 1;
                }
            }
            spreadOverHours(meeting, result.grid, calendar);
        }
        if (!weekend[d]) {
            addFreeTime(day, now, workingHours, calendar, free);
        }
    }
    result.focusSeconds = free.seconds;
    result.largestFreeBlock = free.largest;

    for (std::size_t row = 0; row < 7; ++row) {
        // Turns summed minutes into the average per listed day of that weekday: 90 minutes over
        // three Mondays become 30. Rows without a listed day are not divided, which would be a
        // division by zero.
        if (weekdayCounts[row] > 0) {
            for (double& cell : result.grid[row]) {
                cell /= static_cast<double>(weekdayCounts[row]);
            }
        }
    }
    double best = 0;
    for (int row = 0; row < 7; ++row) {
        for (int hour = 0; hour < 24; ++hour) {
            const double value = result.grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(hour)];
            // Equal values keep the earlier weekday, then the earlier hour. A grid of zeros sets
            // no slot.
            if (value > best) {
                best = value;
                result.busiestSlot = ExploreRhythm::Slot{row + 1, hour};
            }
        }
    }

    // The day lists carry no utterances, so the talk share goes back to the corpus for the
    // meetings shown, matched by id.
    std::set<std::string> shown;
    for (const Day& day : result.days) {
        for (const RhythmMeeting& meeting : day.meetings) {
            shown.insert(meeting.id);
        }
    }
    double spoken = 0;
    double mine = 0;
    for (const auto& meeting : corpus.meetings()) {
        if (!shown.contains(meeting->id)) {
            continue;
        }
        for (const ExploreUtterance& utterance : meeting->utterances) {
            // An utterance ending before it starts counts as 0 and cannot reduce the totals.
            const double length = std::max(utterance.end - utterance.start, 0.0);
            spoken += length;
            if (utterance.isMine) {
                mine += length;
            }
        }
    }
    if (spoken > 0) {
        result.yourTalkShare = mine / spoken;
    }

    result.weekdayAverage = weekdayAverage(result.days, weekend).value_or(0);
    // Stays empty when the previous period has no listed weekday, for example when recording began
    // after it, so a missing comparison is not mistaken for 0.
    result.previousWeekdayAverage = weekdayAverage(previousDays, weekendDays(previousDays, calendar));

    for (std::size_t d = 0; d < result.days.size(); ++d) {
        const Day& day = result.days[d];
        result.totalSeconds += day.seconds();
        result.meetingCount += day.count();
        // Today is left out, as a meeting may still take place.
        if (!weekend[d] && day.meetings.empty() && day.day < today) {
            ++result.meetingFreeWeekdays;
        }
    }
    if (!startHours.empty()) {
        double sum = 0;
        for (const double hour : startHours) {
            sum += hour;
        }
        result.averageStartHour = sum / static_cast<double>(startHours.size());
    }

    // The year scope covers the same interval, so its days are copied and not built again.
    result.year = scope == ExploreRhythm::Scope::year
                      ? result.days
                      : dayList(meetings, year, now, today, recordingStartDay, calendar);
    return result;
}

} // namespace mirvak::MeetingRhythm

namespace mirvak::MeetingRhythm {

// Guarantees that `lower` is less than `upper` for any input. Hours in order stay as they are,
// such as 9 and 17; 18 and 9 become 8 and 19, and 9 and 9 become 8 and 10.
WorkingHours WorkingHours::of(std::int64_t workStart, std::int64_t workEnd) {
    // Stored hours are unchecked: keep them where the sums cannot overflow.
    constexpr std::int64_t bound = 1 << 20;
    const std::int64_t start = std::clamp(workStart, -bound, bound);
    const std::int64_t end = std::clamp(workEnd, -bound, bound);
    return {static_cast<int>(std::min(start, end - 1)), static_cast<int>(std::max(start + 1, end))};
}

} // namespace mirvak::MeetingRhythm
