#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Where an upload job stands; the raw values are the case names.
enum class CloudUploadPhase {
    pending,   // waiting to run: new, put back after an interruption, or waiting for its retry
    preparing, // its package is being built
    uploading, // its package is being sent
    uploaded,  // finished, with a receipt
    failed,    // stopped with a problem that needs the user
    cancelled, // cancelled on request
};

std::string toString(CloudUploadPhase phase);
// Only an exact, case-sensitive raw value gives a phase.
std::optional<CloudUploadPhase> parseCloudUploadPhase(std::string_view raw);
// Pending, preparing or uploading: the job is not finished and may be cancelled.
bool isActive(CloudUploadPhase phase);

} // namespace mirvak
