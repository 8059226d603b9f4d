/*
 * Converts phases to their raw text and back, and separates unfinished phases from finished ones.
 * Parsing compares against `toString`, so each spelling is kept in one place.
 */
#include "Mirvak/cloud/CloudUploadPhase.h"

#include <array>

namespace mirvak {

namespace {
// A phase left out here would still be written but not parsed, so a saved job in that phase could
// not be read back.
constexpr std::array allPhases = {CloudUploadPhase::pending, CloudUploadPhase::preparing,
                                  CloudUploadPhase::uploading, CloudUploadPhase::uploaded,
                                  CloudUploadPhase::failed, CloudUploadPhase::cancelled};
} // namespace

std::string toString(CloudUploadPhase phase) {
    switch (phase) {
    case CloudUploadPhase::pending:
        return "pending";
    case CloudUploadPhase::preparing:
        return "preparing";
    case CloudUploadPhase::uploading:
        return "uploading";
    case CloudUploadPhase::uploaded:
        return "uploaded";
    case CloudUploadPhase::failed:
        return "failed";
    case CloudUploadPhase::cancelled:
        return "cancelled";
    }
    return {};
}

std::optional<CloudUploadPhase> parseCloudUploadPhase(std::string_view raw) {
    for (const CloudUploadPhase phase : allPhases) {
        if (raw == toString(phase)) {
            return phase;
        }
    }
    return std::nullopt;
}

// The queue drops a repeated request while the same job is active: one made during `uploading` is
// ignored, one made after `failed` adds a new job.
bool isActive(CloudUploadPhase phase) {
    switch (phase) {
    case CloudUploadPhase::pending:
    case CloudUploadPhase::preparing:
    case CloudUploadPhase::uploading:
        return true;
    case CloudUploadPhase::uploaded:
    case CloudUploadPhase::failed:
    case CloudUploadPhase::cancelled:
        return false;
    }
    return false;
}

} // namespace mirvak
