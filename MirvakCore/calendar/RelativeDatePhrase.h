#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <string>

namespace mirvak {

// How long ago a moment was, in words of the calendar's locale with long
// units ("3 weeks ago", "há 3 semanas"): the largest unit of the calendar
// (year, month, week, day, hour, minute, second) in which the moment and
// `now` differ by at least one whole step.
struct RelativeDatePhrase {
    static std::string past(Date date, Date now, const ZonedCalendar& calendar);

    // The same step in the locale's named form, in either direction:
    // "yesterday", "last week", "3 weeks ago", "in 2 days", "now". Empty
    // when the locale has no formatter.
    static std::string named(Date date, Date now, const ZonedCalendar& calendar);
};

} // namespace mirvak
