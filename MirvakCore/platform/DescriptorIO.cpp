#include "MirvakCore/platform/DescriptorIO.h"

#include "MirvakCore/platform/Error.h"

#include <cerrno>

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
        if (count == 0) {
            return bytes;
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
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace mirvak
