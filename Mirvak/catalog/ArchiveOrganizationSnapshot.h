#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/search/ArchiveCollections.h"

#include <string>
#include <vector>

namespace mirvak {

// What the archive browser shows besides the live meetings: the saved
// collections (empty when they cannot be read), the meetings in the Trash
// in the archive's order, and one problem text per thing that could not be
// read, in the order met.
struct ArchiveOrganizationSnapshot {
    ArchiveCollections collections;
    std::vector<ArchiveEntry> trash;
    std::vector<std::string> problems;
};

} // namespace mirvak
