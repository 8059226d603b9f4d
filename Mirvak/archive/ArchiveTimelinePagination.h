#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <cstdint>
#include <vector>

namespace mirvak {

// How many rows of a newest-first list the timeline or the grid shows: the
// first `limit`, growing by `batchSize` at a time and never shrinking, so
// that a limit above the row count (after a filter) shows every row.
struct ArchiveTimelinePagination {
    std::int64_t batchSize = 30;
    std::int64_t limit = 30;

    // Shows up to `batchSize` more rows, never counting beyond `total`.
    void loadMore(std::int64_t total);
    bool operator==(const ArchiveTimelinePagination&) const = default;
};

// `entries` newest first: later start first, equal starts by meeting id
// (plain text order), equal both in their given order (a stable sort).
std::vector<ArchiveEntry> newestFirst(std::vector<ArchiveEntry> entries);

} // namespace mirvak
