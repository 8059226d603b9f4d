/*
 * Converts between a listing held as one vector and rows that point into it and share its
 * ownership.
 */
#include "Mirvak/catalog/SharedArchiveEntries.h"

namespace mirvak {

SharedArchiveEntries sharedArchiveEntries(const std::shared_ptr<const std::vector<ArchiveEntry>>& listing) {
    SharedArchiveEntries rows;
    if (!listing) {
        return rows;
    }
    rows.reserve(listing->size());
    for (const ArchiveEntry& row : *listing) {
        // The aliasing constructor points at the row but counts the listing, so one surviving row
        // keeps the whole vector alive.
        rows.emplace_back(listing, &row);
    }
    return rows;
}

SharedArchiveEntries sharedArchiveEntries(std::vector<ArchiveEntry> rows) {
    return sharedArchiveEntries(std::make_shared<const std::vector<ArchiveEntry>>(std::move(rows)));
}

std::vector<ArchiveEntry> copiedArchiveEntries(const SharedArchiveEntries& rows) {
    std::vector<ArchiveEntry> copies;
    copies.reserve(rows.size());
    for (const SharedArchiveEntry& row : rows) {
        copies.push_back(*row);
    }
    return copies;
}

} // namespace mirvak
