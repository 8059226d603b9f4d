#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <memory>
#include <vector>

namespace mirvak {

// One listed row that shares ownership of the listing it belongs to. The
// archive browser and its presentations pass these around instead of
// copies, so that a filter change over a large library moves pointers
// rather than whole manifests, and a row stays valid after the recorder has
// moved on to a newer listing.
using SharedArchiveEntry = std::shared_ptr<const ArchiveEntry>;
using SharedArchiveEntries = std::vector<SharedArchiveEntry>;

// Every row of `listing` in its order, each sharing it.
SharedArchiveEntries sharedArchiveEntries(const std::shared_ptr<const std::vector<ArchiveEntry>>& listing);
// The same for rows no listing holds yet (a view shown on its own).
SharedArchiveEntries sharedArchiveEntries(std::vector<ArchiveEntry> rows);
// Copies of the rows, for callers that keep rows by value.
std::vector<ArchiveEntry> copiedArchiveEntries(const SharedArchiveEntries& rows);

} // namespace mirvak
