#include "MirvakCore/platform/RandomToken.h"

#include <array>

#include <openssl/rand.h>

namespace mirvak {

std::string base64UrlWithoutPadding(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[index]) << 16 |
                               static_cast<unsigned char>(bytes[index + 1]) << 8 |
                               static_cast<unsigned char>(bytes[index + 2]);
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        text += alphabet[(value >> 6) & 63];
        text += alphabet[value & 63];
    }
    const std::size_t left = bytes.size() - index;
    if (left == 1) {
        const unsigned value = static_cast<unsigned char>(bytes[index]) << 16;
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
    } else if (left == 2) {
        const unsigned value =
            static_cast<unsigned char>(bytes[index]) << 16 | static_cast<unsigned char>(bytes[index + 1]) << 8;
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        text += alphabet[(value >> 6) & 63];
    }
    return text;
}

std::optional<std::string> randomToken() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return std::nullopt;
    }
    return base64UrlWithoutPadding(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace mirvak
