/*
 * Checks that a manifest path holds a regular file and reads its text up to the document size
 * limit, with the caller supplying the refusal message.
 */
#include "MirvakCore/archive/library/manifest/MeetingManifestFile.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

// lstat does not follow a final symbolic link, so a link is refused even when it leads to a
// regular file. A missing manifest raises PosixError instead of the refusal.
void MeetingManifestFile::requireOwn(const std::filesystem::path& manifest, std::string_view refusal) {
    struct stat status {};
    if (::lstat(manifest.c_str(), &status) != 0) {
        throw PosixError(errno, manifest.string(), "Check the meeting manifest");
    }
    if (!S_ISREG(status.st_mode)) {
        throw CatalogError::invalid(std::string(refusal));
    }
}

std::string MeetingManifestFile::read(const std::filesystem::path& manifest, std::string_view refusal) {
    std::optional<FileDescriptor> file =
        openRegularFile(AT_FDCWD, manifest, O_RDONLY, manifest.string(), "Read the meeting manifest");
    if (!file) {
        throw CatalogError::invalid(std::string(refusal));
    }
    // Reading goes through the open descriptor, so replacing the path meanwhile does not switch
    // files.
    return readDocumentFromDescriptor(file->get(), documentLimits::document, manifest.string(),
                                      "Read the meeting manifest");
}

} // namespace mirvak
