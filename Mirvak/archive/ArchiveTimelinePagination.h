#pragma once

#include <algorithm>
#include <cstdint>

namespace mirvak {

// The page counter of the timeline and the grid: how many rows, from the
// start of the ordered list, are shown. It starts at 30 and only grows, one
// batch at a time, never beyond the total it is given; nothing lowers it, so
// after the rows shrink and grow again the grown page shows at once.
struct ArchiveTimelinePagination {
    static constexpr std::int64_t initialLimit = 30;

    std::int64_t batchSize = 30;
    std::int64_t limit = initialLimit;

    // Shows at most one more batch, never counting beyond `total`.
    void loadMore(std::int64_t total) {
        if (limit < total) {
            limit += std::min(total - limit, batchSize);
        }
    }
    bool hasMore(std::int64_t total) const { return limit < total; }
    std::int64_t shown(std::int64_t total) const { return std::clamp<std::int64_t>(total, 0, limit); }

    bool operator==(const ArchiveTimelinePagination&) const = default;
};

} // namespace mirvak
