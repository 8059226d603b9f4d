/*
 * Moves bytes between open descriptors and strings with plain POSIX calls, and lists an open
 * folder. Reads and writes loop until the end of the input or of the bytes, starting over when a
 * signal interrupts them, and failures leave as `PosixError` carrying errno. The descriptors
 * passed in are borrowed: nothing here closes them.
 */
#include "MirvakCore/platform/DescriptorIO.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

std::string readAllFromDescriptor(int descriptor, const std::string& shownPath, const std::string& operation) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shownPath, operation);
        }
        // Zero is the end of the input, not an error; a pipe or socket reports it once its writing
        // side has closed.
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string readDocumentFromDescriptor(int descriptor, std::int64_t maximumBytes, const std::string& shownPath,
                                       const std::string& operation) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        throw PosixError(errno, shownPath, operation);
    }
    // Turns away an oversized file before any memory is reserved for it. A pipe has no meaningful
    // size here, so the check inside the loop must hold the limit by itself.
    if (status.st_size > maximumBytes) {
        throw PosixError(EFBIG, shownPath, operation);
    }
    std::string bytes;
    // A negative size cast to `std::size_t` would become an enormous reservation, hence the floor
    // of zero.
    bytes.reserve(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shownPath, operation);
        }
        if (count == 0) {
            return bytes;
        }
        // Tested before appending, so `bytes` never grows past the limit. With a limit of 10 and 8
        // bytes held, 2 more are accepted and 3 more throw.
        if (static_cast<std::int64_t>(bytes.size()) + count > maximumBytes) {
            throw PosixError(EFBIG, shownPath, operation);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

void writeAllToDescriptor(int descriptor, std::string_view bytes, const std::string& shownPath,
                          const std::string& operation) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shownPath, operation);
        }
        // A short write drops only what was taken: of 10 bytes with 4 written, the next round
        // offers the last 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::vector<std::string> folderEntryNames(int directory, const std::string& shownPath, const std::string& operation) {
    // A duplicate, since closedir closes the descriptor it was given. It
    // shares the folder's position, so the listing starts from the top.
    FileDescriptor listing(::fcntl(directory, F_DUPFD_CLOEXEC, 0));
    if (!listing) {
        throw PosixError(errno, shownPath, operation);
    }
    DIR* opened = ::fdopendir(listing.get());
    if (opened == nullptr) {
        throw PosixError(errno, shownPath, operation);
    }
    // From here on closedir closes the duplicate.
    (void)listing.release();
    // Closes the folder on every way out, the throw below included.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opened, ::closedir);
    ::rewinddir(opened);
    std::vector<std::string> names;
    for (;;) {
        // `readdir` returns null both at the end and on failure, and leaves errno alone at the
        // end. A stale value from an earlier call would turn a complete listing into an error.
        errno = 0;
        const dirent* entry = ::readdir(opened);
        if (entry == nullptr) {
            if (errno != 0) {
                throw PosixError(errno, shownPath, operation);
            }
            return names;
        }
        // Copied because the next `readdir` may overwrite the entry.
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
}

} // namespace mirvak
