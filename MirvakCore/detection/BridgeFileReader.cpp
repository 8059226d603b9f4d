/*
 * Reads a whole file into memory under a size limit. An empty optional means that the open gave no
 * file or that the content exceeds the limit, while failing system calls here throw `PosixError`;
 * an empty file gives an empty string.
 */
#include "MirvakCore/detection/BridgeFileReader.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

static_assert(AT_FDCWD == -100, "readBridgeFile's default names the current folder");

std::optional<std::string> readBridgeFile(const std::filesystem::path& file, std::size_t maximumBytes,
                                          int directory) {
    const std::string shown = file.string();
    std::optional<FileDescriptor> opened = openRegularFile(directory, file, O_RDONLY, shown, "Read bridge file");
    if (!opened) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(opened->get(), &status) != 0) {
        throw PosixError(errno, shown, "Read bridge file");
    }
    if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > maximumBytes) {
        return std::nullopt;
    }
    // The extra byte reveals a file that grew after `fstat`: with a limit of 4, reading 5 bytes
    // means too large, while 4 bytes are returned.
    std::string bytes(maximumBytes + 1, '\0');
    std::size_t filled = 0;
    // A read may deliver less than asked, so reading goes on until end of file or a full buffer.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(opened->get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shown, "Read bridge file");
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > maximumBytes) {
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace mirvak
