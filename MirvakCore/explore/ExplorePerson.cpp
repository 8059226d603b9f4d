/*
 * Compares people and works out, from a person's appearances, when they were first and last met,
 * whether contact is fading and how many meetings fell in each month. Nothing is cached: each call
 * reads the stored fields afresh. The first and last dates are taken from the two ends of the
 * list, so they, and the fading test that uses the last one, are right only while the appearances
 * stay newest first. The monthly counts scan the whole list and need no order.
 */
#include "MirvakCore/explore/ExplorePerson.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <climits>

namespace mirvak {
namespace {

constexpr std::int64_t minimumFadingAppearances = 3;
constexpr double fadingFactor = 1.5;
constexpr double fadingFloor = 14 * 86'400.0;

// Two nulls match, and a null never equals a moment. The pointer test comes first, so a moment
// shared by both sides is not compared field by field.
bool sameMoment(const ExplorePerson::Moment& a, const ExplorePerson::Moment& b) {
    return a == b || (a && b && *a == *b);
}

} // namespace

bool ExplorePerson::Appearance::operator==(const Appearance& other) const {
    return meetingID == other.meetingID && meetingTitle == other.meetingTitle && startedAt == other.startedAt &&
           roles == other.roles && talkSeconds == other.talkSeconds && talkShare == other.talkShare &&
           mentionCount == other.mentionCount && sameMoment(line, other.line);
}

bool ExplorePerson::operator==(const ExplorePerson& other) const {
    return key == other.key && name == other.name && email == other.email && roles == other.roles &&
           appearances == other.appearances && talkSeconds == other.talkSeconds && topTerms == other.topTerms &&
           std::equal(mentions.begin(), mentions.end(), other.mentions.begin(), other.mentions.end(), sameMoment) &&
           openItems == other.openItems && medianGap == other.medianGap;
}

std::optional<Date> ExplorePerson::lastSeen() const {
    if (appearances.empty()) {
        return std::nullopt;
    }
    return appearances.front().startedAt;
}

std::optional<Date> ExplorePerson::firstSeen() const {
    if (appearances.empty()) {
        return std::nullopt;
    }
    return appearances.back().startedAt;
}

bool ExplorePerson::isFading(Date now) const {
    if (meetingCount() < minimumFadingAppearances || !medianGap) {
        return false;
    }
    // The count test above has ruled out an empty list, so lastSeen() holds a value here.
    const double since = now.secondsSince1970 - lastSeen()->secondsSince1970;
    // A median gap of 4 days gives 6, so the 14-day floor decides; a gap of 20 days gives a limit
    // of 30. Exactly at the limit is not yet fading.
    return since > std::max(fadingFactor * *medianGap, fadingFloor);
}

std::vector<std::pair<Date, std::int64_t>> ExplorePerson::monthly(Date now, const ZonedCalendar& calendar,
                                                                  std::int64_t months) const {
    std::vector<std::pair<Date, std::int64_t>> result;
    if (months <= 0) {
        return result;
    }
    const auto interval = calendar.monthInterval(now);
    // If the calendar gives no interval for the month, the steps are counted from `now` itself.
    const Date start = interval ? interval->first : now;
    // Bounded so that each offset fits the int passed to addingMonths.
    const std::int64_t reach = std::min<std::int64_t>(months, INT_MAX);
    // For 3 months the offsets are -2, -1 and 0, so the month of `now` comes last.
    for (std::int64_t offset = -(reach - 1); offset <= 0; ++offset) {
        const auto month = calendar.addingMonths(start, static_cast<int>(offset));
        const auto next = month ? calendar.addingMonths(*month, 1) : std::nullopt;
        if (!month || !next) {
            continue;
        }
        const auto count = std::count_if(appearances.begin(), appearances.end(), [&](const Appearance& appearance) {
            // The end is exclusive: a meeting starting exactly at a month's first instant counts
            // in that month and not in the one before.
            return *month <= appearance.startedAt && appearance.startedAt < *next;
        });
        result.emplace_back(*month, static_cast<std::int64_t>(count));
    }
    return result;
}

} // namespace mirvak
