/*
 * Keeps each descriptor with one owner: -1 marks an empty object, and moving from, closing or
 * resetting one leaves -1 behind, so a number is closed once. `openRegularFile` relies on this:
 * its early returns and throws close what it opened.
 */
#include "MirvakCore/platform/FileDescriptor.h"

#include "MirvakCore/platform/Error.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check, moving an object onto itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        reset();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    reset();
}

void FileDescriptor::reset() noexcept {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

void FileDescriptor::close(const std::string& shownPath, const std::string& operation) {
    if (descriptor_ < 0) {
        return;
    }
    // The member becomes -1 before the result is known, so after a failed close the destructor
    // does not close the number again, which may by then belong to another file.
    if (::close(std::exchange(descriptor_, -1)) != 0) {
        throw PosixError(errno, shownPath, operation);
    }
}

std::optional<FileDescriptor> openRegularFile(int directory, const std::filesystem::path& name, int flags,
                                              const std::string& shownPath, const std::string& operation,
                                              mode_t mode) {
    FileDescriptor file(::openat(directory, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode));
    if (!file) {
        // ELOOP: a symbolic link. ENXIO: a FIFO opened for writing while
        // nobody reads it, or a socket; neither is a regular file.
        if (errno == ELOOP || errno == ENXIO) {
            return std::nullopt;
        }
        throw PosixError(errno, shownPath, operation);
    }
    struct stat status {};
    // Asks about the opened descriptor, not the name, so replacing the name after the open cannot
    // change the answer.
    if (::fstat(file.get(), &status) != 0) {
        throw PosixError(errno, shownPath, operation);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return file;
}

} // namespace mirvak
