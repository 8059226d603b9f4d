#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <vector>

namespace mirvak {

// Backup of finished meetings. This base only remembers what it was
// handed; cloud backup extends it. GUI thread only.
class CloudUploadCoordinator {
public:
    virtual ~CloudUploadCoordinator() = default;
    // The meetings whose processing settled (possibly none).
    virtual void enqueueCompleted(std::vector<ArchiveEntry> entries) { (void)entries; }
};

} // namespace mirvak
