#pragma once

#include "Mirvak/archive/ArchiveTimelinePagination.h"
#include "Mirvak/catalog/SharedArchiveEntries.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// The decisions of the timeline, apart from drawing: the order, the page,
// which rows open a day and what the footer says.
struct ArchiveTimelineRules {
    // Later start first; equal starts by meeting id, the smaller first;
    // stable otherwise. Indices into `entries`.
    static std::vector<std::size_t> newestFirst(const SharedArchiveEntries& entries);

    // For each row of the page (in order): whether a day heading stands
    // above it, that is the first row and every row whose start falls on
    // another day of `calendar` than the row before it.
    static std::vector<bool> dayHeadings(const std::vector<Date>& pageStarts, const ZonedCalendar& calendar);

    enum class FooterState { moreToLoad,
                             caughtUp };
    static FooterState footerState(const ArchiveTimelinePagination& pagination, std::int64_t total);
    // "ellipsis" while more can load, else "checkmark".
    static const char* footerSymbol(FooterState state);
    static constexpr const char* loadMoreTitle = "Load More Recordings";
    // "30 of 45".
    static std::string shownOfTotal(std::int64_t shown, std::int64_t total);
    // "45 recordings · You’re all caught up" (one form for every count).
    static std::string caughtUp(std::int64_t total);
    static constexpr const char* accessibleName = "Recordings timeline, newest first";
};

} // namespace mirvak
