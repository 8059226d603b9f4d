/*
 * Decides whether an export may be written to a chosen place, by throwing when it may not. Paths
 * are compared as written, with links resolved, and by file identity, because one file can be
 * reached under several names. The archive folder is tested before the individual protected files.
 */
#include "MirvakCore/artifacts/MeetingNotesExport.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/PathComponents.h"

#include <optional>
#include <utility>

#include <sys/stat.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

// Symbolic links resolved as far as the path exists; the part that does not
// exist yet stays as written.
fs::path resolved(const fs::path& path) { return resolvedPath(path).value_or(standardizedPath(path)); }

// The prefix itself or anything below it.
bool beginsWith(const fs::path& path, const fs::path& prefix) {
    return path == prefix || firstComponentBelow(path, prefix).has_value();
}

// stat follows symbolic links, so this is the identity of the link's target. A path that cannot be
// examined has none.
std::optional<std::pair<dev_t, ino_t>> identity(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return std::make_pair(status.st_dev, status.st_ino);
}

} // namespace

void MeetingNotesExport::validateDestination(const fs::path& destination, const fs::path& root,
                                             const std::vector<fs::path>& protectedFiles) {
    if (destination.empty() || root.empty() || !destination.is_absolute() || !root.is_absolute()) {
        throw CatalogError::invalid("Choose a local file for the export.");
    }
    const fs::path plainDestination = standardizedPath(destination);
    const fs::path plainRoot = standardizedPath(root);
    const fs::path resolvedDestination = resolved(destination);
    const fs::path resolvedRoot = resolved(root);
    // The resolved comparison catches a link elsewhere that leads into the archive.
    if (beginsWith(plainDestination, plainRoot) || beginsWith(resolvedDestination, resolvedRoot)) {
        throw CatalogError::invalid(
            "Choose an export location outside Mirvak\u2019s archive so saved recordings and notes stay unchanged.");
    }

    if (const auto rootIdentity = identity(plainRoot)) {
        // The destination need not exist yet; a level without an identity matches nothing, and the
        // walk goes on to its parent folders.
        for (fs::path level = plainDestination; level != level.root_path(); level = level.parent_path()) {
            if (identity(level) == rootIdentity) {
                throw CatalogError::invalid("Choose an export location outside Mirvak\u2019s archive.");
            }
        }
    }

    const auto destinationIdentity = identity(plainDestination);
    for (const fs::path& file : protectedFiles) {
        if (plainDestination == standardizedPath(file) || resolvedDestination == resolved(file) ||
            (destinationIdentity && destinationIdentity == identity(file))) {
            throw CatalogError::invalid("Choose another export file. This location contains Mirvak\u2019s working data.");
        }
    }
}

} // namespace mirvak
