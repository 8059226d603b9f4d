/*
 * Creates a folder below `processing/work`, holds an exclusive lock on it while the object lives
 * and can delete it at the end.
 */
#include "MirvakCore/processing/ProcessingWorkFolder.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/ProcessingFolders.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>

namespace mirvak {

namespace fs = std::filesystem;

ProcessingWorkFolder::ProcessingWorkFolder(const fs::path& meeting, const std::string& name, bool removedWhenDone)
    : path_(createProcessingFolder(meeting, fs::path("work") / name)), removedWhenDone_(removedWhenDone) {
    lock_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock_) {
        throw PosixError(errno, path_.string(), "Open the work folder");
    }
    // Waits until any other holder lets go; a signal that interrupts the wait only starts it
    // again.
    while (::flock(lock_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw PosixError(errno, path_.string(), "Lock the work folder");
        }
    }
}

ProcessingWorkFolder::~ProcessingWorkFolder() {
    // `lock_` is destroyed after this body, so the removal still runs under the lock.
    if (removedWhenDone_) {
        remove();
    }
}

void ProcessingWorkFolder::remove() const noexcept {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

} // namespace mirvak
