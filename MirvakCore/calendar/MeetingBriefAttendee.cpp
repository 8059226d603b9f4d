/*
 * Answers from the listed appearances alone: the date of the last meeting relies on their
 * newest-first order, and an empty list is never tentative.
 */
#include "MirvakCore/calendar/MeetingBriefAttendee.h"

#include <algorithm>

namespace mirvak {

std::optional<Date> MeetingBriefAttendee::lastMet() const {
    if (appearances.empty()) {
        return std::nullopt;
    }
    return appearances.front().startedAt;
}

bool MeetingBriefAttendee::isTentative() const {
    return !appearances.empty() && std::all_of(appearances.begin(), appearances.end(), [](const auto& appearance) {
        return mirvak::isTentative(appearance.match);
    });
}

} // namespace mirvak
