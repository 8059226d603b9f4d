#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudStorageDestination.h"

#include <string>

namespace mirvak {

// One upload the user asked for that waits for their consent: the meeting
// as the archive lists it and where its copy goes.
struct CloudUploadRequest {
    ArchiveEntry entry;
    CloudStorageDestination destination = CloudStorageDestination::iCloudDrive;

    // The meeting's id followed at once by the destination's raw value
    // ("…googleDrive", "…iCloudDrive"): two requests for one meeting and
    // destination are the same request.
    std::string id() const;
};

} // namespace mirvak
