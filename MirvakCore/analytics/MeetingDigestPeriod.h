#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace mirvak {

class ZonedCalendar;

// The half-open window [start, end) a digest covers, with its neighbours: a
// calendar week, or a custom period of any length. A plain value, never
// stored in a file.
struct MeetingDigestPeriod {
    enum class Kind { week,
                      custom };

    Kind kind = Kind::custom;
    Date start;
    Date end; // the first instant after the period

    // A custom period from `start` to `end`, stored as given (an end before
    // the start is kept; such a period contains nothing).
    static MeetingDigestPeriod custom(Date start, Date end);
    // The calendar week holding `date`: its first weekday and zone decide
    // where weeks begin. Where the calendar has no week interval, the week
    // runs from the start of the date's day for seven calendar days (or
    // 604,800 seconds when the calendar cannot add days).
    static MeetingDigestPeriod week(Date containing, const ZonedCalendar& calendar);

    // [start, end), never of negative length: an end before the start gives
    // an interval ending at the start.
    std::pair<Date, Date> interval() const;
    bool contains(Date date) const;
    // One second before `end` when the period has a length, else `start`:
    // the last day an inclusive range names.
    Date lastIncludedDate() const;

    // A week: the calendar week before (a calendar day back from `start`,
    // so a daylight-saving change does not skip a week). A custom period:
    // the same stored length (negative included) ending at `start`.
    MeetingDigestPeriod previous(const ZonedCalendar& calendar) const;
    // A week: the week holding `end`. A custom period: the same length
    // starting at `end`.
    MeetingDigestPeriod next(const ZonedCalendar& calendar) const;

    bool operator==(const MeetingDigestPeriod&) const = default;
};

// "week", "custom".
std::string_view toString(MeetingDigestPeriod::Kind kind);
// Exactly "week" or "custom" (case-sensitive); nothing for any other text.
std::optional<MeetingDigestPeriod::Kind> parseMeetingDigestPeriodKind(std::string_view raw);

} // namespace mirvak

template <>
struct std::hash<mirvak::MeetingDigestPeriod> {
    std::size_t operator()(const mirvak::MeetingDigestPeriod& period) const noexcept;
};
