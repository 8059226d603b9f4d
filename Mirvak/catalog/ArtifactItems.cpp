/*
 * Checks the type of saved artifact items without following links, and lists an artifact folder in
 * a fixed order. The listing runs the folder check first, so a missing folder gives an empty list
 * and a link is refused before it is opened.
 */
#include "Mirvak/catalog/ArtifactItems.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

bool requireArtifactItem(const fs::path& path, ArtifactItemKind kind, bool allowsMissing) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // Copied at once, because building the strings for the error may overwrite errno.
        const int code = errno;
        if (code == ENOENT && allowsMissing) {
            return false;
        }
        throw PosixError(code, path.string(), "Read the saved artifact");
    }
    const mode_t wanted = kind == ArtifactItemKind::folder ? S_IFDIR : S_IFREG;
    // lstat reports a link as S_IFLNK, so even a link to an item of the wanted type is refused.
    if ((status.st_mode & S_IFMT) != wanted) {
        throw CatalogError::invalid("A saved artifact has an unexpected file type or symbolic link.");
    }
    return true;
}

std::vector<fs::path> artifactRevisionFolders(const fs::path& folder) {
    if (!requireArtifactItem(folder, ArtifactItemKind::folder, true)) {
        return {};
    }
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
        const std::string name = listing->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            entries.push_back(listing->path());
        }
    }
    // The loop also ends on an error; throwing here keeps a partial listing from passing as
    // complete.
    if (error) {
        throw PosixError(error.value(), folder.string(), "List the saved artifacts");
    }
    std::stable_sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return entries;
}

} // namespace mirvak
