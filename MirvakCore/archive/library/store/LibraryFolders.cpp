/*
 * Answers the library walk through calls relative to an open parent folder, and reports system
 * failures as returned errno values so that the walk can decide about each location.
 */
#include "MirvakCore/archive/library/store/LibraryFolders.h"

#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>

namespace mirvak {

int LibraryFolders::open(int parent, const std::string& name, const std::filesystem::path&,
                         FileDescriptor& folder) const {
    folder = FileDescriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder ? 0 : errno;
}

int LibraryFolders::list(int folder, const std::filesystem::path& location, std::vector<std::string>& names) const {
    // Only PosixError becomes a code; any other exception passes through to the caller. On failure
    // the caller's names are not assigned.
    try {
        names = folderEntryNames(folder, location.string(), "Cannot list");
    } catch (const PosixError& error) {
        return error.code();
    }
    return 0;
}

int LibraryFolders::status(int parent, const std::string& name, const std::filesystem::path&,
                           struct stat& result) const {
    return ::fstatat(parent, name.c_str(), &result, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

std::shared_ptr<const LibraryFolders> LibraryFolders::system() {
    // A local static is initialised once, even when several threads make the first call together.
    static const auto folders = std::make_shared<const LibraryFolders>();
    return folders;
}

} // namespace mirvak
