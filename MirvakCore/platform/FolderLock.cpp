/*
 * Opens the folder and waits for the lock on that descriptor; `folder_` is fully constructed by
 * then, so a throw from the constructor body still closes it.
 */
#include "MirvakCore/platform/FolderLock.h"

#include "MirvakCore/platform/Error.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace mirvak {

FolderLock::FolderLock(const std::filesystem::path& folder)
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!folder_) {
        throw PosixError(errno, folder.string(), "open");
    }
    while (::flock(folder_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw PosixError(errno, folder.string(), "flock");
        }
    }
}

} // namespace mirvak
