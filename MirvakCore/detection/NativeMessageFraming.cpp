#include "MirvakCore/detection/NativeMessageFraming.h"

#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"

#include <cerrno>
#include <cstdint>

#include <unistd.h>

namespace mirvak {

namespace {

constexpr const char* shownStream = "native messaging input";

// Exactly `count` bytes, or nothing when `allowEndOfInput` is set and the
// input ends before the first of them.
std::optional<std::string> readExactly(int descriptor, std::size_t count, bool allowEndOfInput) {
    std::string buffer(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::read(descriptor, buffer.data() + filled, count - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shownStream, "Read native message");
        }
        if (got == 0) {
            if (allowEndOfInput && filled == 0) {
                return std::nullopt;
            }
            throw DetectionInputError::invalid("Truncated native message");
        }
        filled += static_cast<std::size_t>(got);
    }
    return buffer;
}

} // namespace

std::optional<std::string> NativeMessageFraming::read(int descriptor) {
    const std::optional<std::string> header = readExactly(descriptor, 4, true);
    if (!header) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t index) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>((*header)[index]));
    };
    const std::uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    if (length == 0 || length > limit) {
        throw DetectionInputError::invalid("Native message size exceeds limit");
    }
    return readExactly(descriptor, length, false);
}

void NativeMessageFraming::write(std::string_view payload, int descriptor) {
    if (payload.empty() || payload.size() > limit) {
        throw DetectionInputError::invalid("Native response exceeds limit");
    }
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(4 + payload.size());
    for (int shift = 0; shift < 32; shift += 8) {
        frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    frame.append(payload);
    writeAllToDescriptor(descriptor, frame, "native messaging output", "Write native message");
}

} // namespace mirvak
