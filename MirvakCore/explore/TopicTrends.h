#pragma once

#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>

namespace mirvak {

class ZonedCalendar;

// How the topics of the library move from week to week.
namespace TopicTrends {

// How many whole weeks before `currentWeek` the week holding `date` lies: 0
// for the current week and for anything earlier that the calendar puts in
// no earlier week. Nothing for a date at or after the current week's end,
// or when the calendar cannot tell the weeks apart.
std::optional<std::int64_t> weeksAgo(Date date, const MeetingDigestPeriod& currentWeek, const ZonedCalendar& calendar);

} // namespace TopicTrends

} // namespace mirvak
