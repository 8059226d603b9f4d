#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Where a backup goes. The raw values are stored in the queue file; the
// names users read are the views' business (`displayName`).
enum class CloudStorageDestination {
    iCloudDrive, // a folder the user chose, synced by a client of their own
    googleDrive,
};

// Every destination, in the order they are always listed.
inline constexpr std::array<CloudStorageDestination, 2> allCloudStorageDestinations = {
    CloudStorageDestination::iCloudDrive, CloudStorageDestination::googleDrive};

// The raw value, also the destination's identity.
std::string toString(CloudStorageDestination destination);
// Only an exact, case-sensitive raw value gives a destination.
std::optional<CloudStorageDestination> parseCloudStorageDestination(std::string_view raw);
// "Synced Folder" or "Google Drive".
std::string displayName(CloudStorageDestination destination);

} // namespace mirvak
