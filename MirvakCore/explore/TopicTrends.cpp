#include "MirvakCore/explore/TopicTrends.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>

namespace mirvak::TopicTrends {

std::optional<std::int64_t> weeksAgo(Date date, const MeetingDigestPeriod& currentWeek, const ZonedCalendar& calendar) {
    if (!(date < currentWeek.end)) {
        return std::nullopt;
    }
    const MeetingDigestPeriod week = MeetingDigestPeriod::week(date, calendar);
    const auto weeks = calendar.weeksBetween(week.start, currentWeek.start);
    if (!weeks) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(*weeks, 0);
}

} // namespace mirvak::TopicTrends
