/*
 * Raises the limit by one batch, cut to what the total leaves (30 of 45 becomes 45, not 60), and
 * sorts entries by later start, with the smaller id first on a tie.
 */
#include "Mirvak/archive/ArchiveTimelinePagination.h"

#include <algorithm>

namespace mirvak {

void ArchiveTimelinePagination::loadMore(std::int64_t total) {
    if (limit < total) {
        limit += std::min(total - limit, batchSize);
    }
}

std::vector<ArchiveEntry> newestFirst(std::vector<ArchiveEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        if (a.meeting.startedAt != b.meeting.startedAt) {
            return b.meeting.startedAt < a.meeting.startedAt;
        }
        return a.id() < b.id();
    });
    return entries;
}

} // namespace mirvak
