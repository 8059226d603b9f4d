/*
 * Opens the lock file, waits for the lock and sets `descriptor_` only once it is held, so `unlock`
 * can take a negative value to mean there is nothing to release.
 */
#include "MirvakCore/platform/FileLock.h"

#include "MirvakCore/platform/Error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace mirvak {

namespace {

int errnoOrEio() {
    return errno != 0 ? errno : EIO;
}

} // namespace

FileLock::FileLock(const std::filesystem::path& path) {
    errno = 0;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throw PosixError(errnoOrEio(), path.string(), "Cannot open the lock file");
    }
    int result = 0;
    // A signal may end the wait before the lock is granted; only that failure is tried again.
    do {
        result = ::flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, since closing may change errno before the error is built.
        const int code = errnoOrEio();
        ::close(descriptor);
        throw PosixError(code, path.string(), "Cannot lock the lock file");
    }
    descriptor_ = descriptor;
}

FileLock::~FileLock() {
    unlock();
}

void FileLock::unlock() noexcept {
    if (descriptor_ < 0) {
        return;
    }
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
    descriptor_ = -1;
}

} // namespace mirvak
