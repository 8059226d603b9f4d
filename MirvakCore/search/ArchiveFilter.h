#pragma once

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/platform/Date.h"

#include <optional>

#include <unicode/uversion.h>

// Only passed by reference here; callers include <unicode/calendar.h>.
U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace mirvak {

// Narrows meetings by provider and by a range of start times: from
// (inclusive) up to before (exclusive). Built from whole calendar days.
struct ArchiveFilter {
    std::optional<MeetingProvider> provider;
    std::optional<Date> from;
    std::optional<Date> before;

    bool operator==(const ArchiveFilter&) const = default;

    // From the first moment of `fromDay`'s day up to the first moment of the
    // day after `throughDay`'s day, both in `calendar` and its time zone.
    // The day after is found by calendar arithmetic, so days of 23 or 25
    // hours are whole; when the calendar cannot produce it there is no upper
    // bound. With no provider and no days every meeting passes.
    static ArchiveFilter make(std::optional<MeetingProvider> provider, std::optional<Date> fromDay,
                              std::optional<Date> throughDay, const icu::Calendar& calendar);

    // Finite bounds, and from strictly before before when both are set.
    bool isValid() const;

    // An invalid filter includes nothing; neither does a start that is not
    // finite. A filter with a provider excludes meetings without one.
    bool includes(Date startedAt, std::optional<MeetingProvider> meetingProvider) const;
};

} // namespace mirvak
