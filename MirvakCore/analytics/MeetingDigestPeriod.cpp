/*
 * Builds the digest's time windows and steps to their neighbours: weeks are always found again
 * through the calendar, custom periods are shifted by plain seconds. The kind's text form feeds
 * the hash as well as the parser's counterpart.
 */
#include "MirvakCore/analytics/MeetingDigestPeriod.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <functional>
#include <string>

namespace mirvak {

namespace {

constexpr double secondsPerDay = 86'400;
constexpr double secondsPerWeek = 7 * secondsPerDay;

// Mixes the seed into each step, so the order of the values affects the result.
std::size_t combined(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

MeetingDigestPeriod MeetingDigestPeriod::custom(Date start, Date end) {
    return MeetingDigestPeriod{Kind::custom, start, end};
}

MeetingDigestPeriod MeetingDigestPeriod::week(Date containing, const ZonedCalendar& calendar) {
    if (const auto interval = calendar.weekInterval(containing)) {
        return MeetingDigestPeriod{Kind::week, interval->first, interval->second};
    }
    // Only a calendar that cannot place the date in a week gets here; the
    // day's start then stands in, and the raw date when even that fails.
    const Date start = calendar.startOfDay(containing).value_or(containing);
    const Date end = calendar.addingDays(start, 7).value_or(Date{start.secondsSince1970 + secondsPerWeek});
    return MeetingDigestPeriod{Kind::week, start, end};
}

std::pair<Date, Date> MeetingDigestPeriod::interval() const {
    return {start, end < start ? start : end};
}

// An instant equal to the end belongs to the following period, so adjacent periods never both
// claim a meeting.
bool MeetingDigestPeriod::contains(Date date) const {
    return start <= date && date < end;
}

Date MeetingDigestPeriod::lastIncludedDate() const {
    return end > start ? Date{end.secondsSince1970 - 1} : start;
}

MeetingDigestPeriod MeetingDigestPeriod::previous(const ZonedCalendar& calendar) const {
    switch (kind) {
    case Kind::week: {
        // Any instant of the earlier week will do, because week finds the bounds itself.
        const Date dayBefore = calendar.addingDays(start, -1).value_or(Date{start.secondsSince1970 - secondsPerDay});
        return week(dayBefore, calendar);
    }
    case Kind::custom: {
        // A period from 10 to 30 gives -10 to 10. A reversed one, 30 to 10, has length -20 and
        // gives 50 to 30, still reversed.
        const double length = end.secondsSince1970 - start.secondsSince1970;
        return custom(Date{start.secondsSince1970 - length}, start);
    }
    }
    return *this;
}

MeetingDigestPeriod MeetingDigestPeriod::next(const ZonedCalendar& calendar) const {
    switch (kind) {
    case Kind::week:
        // The end is excluded from this week, so it already lies in the next.
        return week(end, calendar);
    case Kind::custom: {
        const double length = end.secondsSince1970 - start.secondsSince1970;
        return custom(end, Date{end.secondsSince1970 + length});
    }
    }
    return *this;
}

std::string_view toString(MeetingDigestPeriod::Kind kind) {
    switch (kind) {
    case MeetingDigestPeriod::Kind::week:
        return "week";
    case MeetingDigestPeriod::Kind::custom:
        return "custom";
    }
    // Reached only by a value outside the enumerators.
    return "custom";
}

std::optional<MeetingDigestPeriod::Kind> parseMeetingDigestPeriodKind(std::string_view raw) {
    if (raw == "week") {
        return MeetingDigestPeriod::Kind::week;
    }
    if (raw == "custom") {
        return MeetingDigestPeriod::Kind::custom;
    }
    return std::nullopt;
}

} // namespace mirvak

// Covers the same three fields as the equality operator, so equal periods hash alike.
std::size_t std::hash<mirvak::MeetingDigestPeriod>::operator()(const mirvak::MeetingDigestPeriod& period) const noexcept {
    std::size_t seed = std::hash<std::string_view>{}(mirvak::toString(period.kind));
    seed = mirvak::combined(seed, std::hash<double>{}(period.start.secondsSince1970));
    return mirvak::combined(seed, std::hash<double>{}(period.end.secondsSince1970));
}
