/*
 * Turns the entries and the page counter into what the view shows: the order, the rows that open a
 * day and the footer's words. The functions keep no state; each result depends on the arguments
 * alone.
 */
#include "Mirvak/archive/ArchiveTimelineRules.h"

#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/platform/CountText.h"

#include <algorithm>
#include <numeric>

namespace mirvak {

// Sorts positions instead of entries, so the caller's list stays as it is and the result is valid
// only for that same list.
std::vector<std::size_t> ArchiveTimelineRules::newestFirst(const SharedArchiveEntries& entries) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&entries](std::size_t left, std::size_t right) {
        const Meeting& a = entries[left]->meeting;
        const Meeting& b = entries[right]->meeting;
        if (a.startedAt.secondsSince1970 != b.startedAt.secondsSince1970) {
            return a.startedAt.secondsSince1970 > b.startedAt.secondsSince1970;
        }
        return a.id() < b.id();
    });
    return order;
}

std::vector<bool> ArchiveTimelineRules::dayHeadings(const std::vector<Date>& pageStarts,
                                                    const ZonedCalendar& calendar) {
    std::vector<bool> headings(pageStarts.size(), false);
    for (std::size_t row = 0; row < pageStarts.size(); ++row) {
        // Compares direct neighbours, so the starts must already be in page order: Tuesday,
        // Tuesday, Monday gives true, false, true.
        headings[row] = row == 0 || !calendar.isSameDay(pageStarts[row], pageStarts[row - 1]);
    }
    return headings;
}

ArchiveTimelineRules::FooterState ArchiveTimelineRules::footerState(const ArchiveTimelinePagination& pagination,
                                                                    std::int64_t total) {
    // With 45 entries a limit of 30 leaves more to load and a limit of 45 does not; an empty list
    // counts as caught up.
    return pagination.hasMore(total) ? FooterState::moreToLoad : FooterState::caughtUp;
}

const char* ArchiveTimelineRules::footerSymbol(FooterState state) {
    switch (state) {
    case FooterState::moreToLoad:
        return "ellipsis";
    case FooterState::caughtUp:
        return "checkmark";
    }
    // Reached only by a value outside the enumeration.
    return "checkmark";
}

std::string ArchiveTimelineRules::shownOfTotal(std::int64_t shown, std::int64_t total) {
    return std::to_string(shown) + " of " + std::to_string(total);
}

std::string ArchiveTimelineRules::caughtUp(std::int64_t total) {
    return countText(total, "recording", "recordings") + " · You’re all caught up";
}

} // namespace mirvak
