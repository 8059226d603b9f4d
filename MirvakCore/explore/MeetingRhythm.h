#pragma once

#include "MirvakCore/explore/ExploreRhythm.h"
#include "MirvakCore/platform/Date.h"

namespace mirvak {

class ExploreCorpus;
class ZonedCalendar;

namespace MeetingRhythm {

// The user's working day in whole hours: 9 and 18 mean 09:00 to 18:00.
// `lower` is not above `upper`.
struct WorkingHours {
    int lower = 9;
    int upper = 18;

    // The hours the rhythm board shows for the stored start and end: never
    // empty, even when the end is not after the start (18 and 9 give 8 to
    // 19, 9 and 9 give 8 to 10).
    static WorkingHours of(std::int64_t workStart, std::int64_t workEnd);
};

// The rhythm of `scope` (the calendar week or month holding `now`, or the
// 365 days ending today) over the meetings of `corpus`: days from the first
// recording's day to today with their meetings, weekday averages against
// the period before, back-to-back runs, after-hours meetings, focus time in
// the working hours, meeting-free weekdays, the hour-of-week grid of
// average minutes with its busiest cell, the user's talk share and the
// average start hour, and the last year's days whatever the scope.
//
// `now` and `calendar` are the only sources of time; the calendar's zone
// and weekend days govern every day decision. A meeting counts wholly on
// the day it starts; only the grid spreads it over the hours it covers
// (at most 366 days of them). Durations that are negative or not finite
// count as 0. A meeting that ends on a later day than it starts is after
// hours. Never fails.
ExploreRhythm build(const ExploreCorpus& corpus, ExploreRhythm::Scope scope, Date now, const ZonedCalendar& calendar,
                    WorkingHours workingHours);

} // namespace MeetingRhythm

} // namespace mirvak
