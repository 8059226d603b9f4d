/*
 * Builds the exporter's errors, with the message worked out once, at construction, from the case
 * and the file name.
 */
#include "MirvakCore/artifacts/ClipExportError.h"

namespace mirvak {

namespace {

// Only the unreadable-media text uses `name`. The empty result is reached only by a value outside
// the enumerators.
std::string describe(ClipExportError::Kind kind, const std::string& name) {
    switch (kind) {
    case ClipExportError::Kind::unreadableMedia:
        return "The original media file " + name + " could not be read.";
    case ClipExportError::Kind::compositionFailed:
        return "The clip could not be assembled from the original media.";
    case ClipExportError::Kind::exportUnavailable:
        return "This computer cannot export the clip in the chosen format.";
    case ClipExportError::Kind::outputExists:
        return "A temporary clip file already exists. Try again.";
    }
    return {};
}

} // namespace

// The base is initialized before the members, so `describe` reads `fileName` before it is moved
// from.
ClipExportError::ClipExportError(Kind kind, std::string fileName)
    : Error(describe(kind, fileName)), kind_(kind), fileName_(std::move(fileName)) {}

ClipExportError ClipExportError::unreadableMedia(std::string fileName) {
    return ClipExportError(Kind::unreadableMedia, std::move(fileName));
}

ClipExportError ClipExportError::of(Kind kind) { return ClipExportError(kind, {}); }

} // namespace mirvak
