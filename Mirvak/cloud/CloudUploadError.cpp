/*
 * Pairs each kind of cloud backup failure with the sentence the user reads, which goes to the
 * `Error` base. The constructor is private, so callers go through the four factories and cannot
 * mix a kind with another kind's text.
 */
#include "Mirvak/cloud/CloudUploadError.h"

#include <utility>

namespace mirvak {

CloudUploadError::CloudUploadError(Kind kind, std::int64_t status, std::string description)
    : Error(std::move(description)), kind_(kind), status_(status) {}

CloudUploadError CloudUploadError::invalid(std::string text) { return {Kind::invalid, 0, std::move(text)}; }

// A status of 503 puts "(HTTP 503)" in the sentence and comes back from `status()`.
CloudUploadError CloudUploadError::transient(std::int64_t status) {
    // Plain decimal: no grouping, a minus sign kept for a negative status.
    return {Kind::transient, status,
            "Google Drive is temporarily unavailable (HTTP " + std::to_string(status) +
                "). Your local recording is unchanged."};
}

CloudUploadError CloudUploadError::reconnect() {
    return {Kind::reconnect, 0, "Reconnect Google Drive in Settings, then retry. Your local recording is unchanged."};
}

CloudUploadError CloudUploadError::network() {
    return {Kind::network, 0, "The connection was interrupted. Your local recording is unchanged."};
}

} // namespace mirvak
