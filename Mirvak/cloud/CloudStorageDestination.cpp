#include "Mirvak/cloud/CloudStorageDestination.h"

namespace mirvak {

std::string toString(CloudStorageDestination destination) {
    switch (destination) {
    case CloudStorageDestination::iCloudDrive:
        // The stored value of the synced folder the user picks
        // (SyncedFolderUploader), as the first queues wrote it.
        return "iCloudDrive";
    case CloudStorageDestination::googleDrive:
        return "googleDrive";
    }
    return {};
}

std::optional<CloudStorageDestination> parseCloudStorageDestination(std::string_view raw) {
    for (const CloudStorageDestination destination : allCloudStorageDestinations) {
        if (raw == toString(destination)) {
            return destination;
        }
    }
    return std::nullopt;
}

std::string displayName(CloudStorageDestination destination) {
    switch (destination) {
    case CloudStorageDestination::iCloudDrive:
        return "Synced Folder";
    case CloudStorageDestination::googleDrive:
        return "Google Drive";
    }
    return {};
}

} // namespace mirvak
