#pragma once

#include "MirvakCore/platform/ZonedCalendar.h"

#include <memory>
#include <string>

#include <unicode/calendar.h>

namespace mirvak::test {

// A Gregorian calendar in `zone` whose weeks start on `firstWeekday`.
inline ZonedCalendar paletteCalendar(const std::string& zone, UCalendarDaysOfWeek firstWeekday) {
    const ZonedCalendar base = ZonedCalendar::gregorian(zone);
    std::unique_ptr<icu::Calendar> copy(base.calendar().clone());
    copy->setFirstDayOfWeek(firstWeekday);
    return ZonedCalendar(*copy);
}

} // namespace mirvak::test
