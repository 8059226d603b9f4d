/*
 * Draws random bytes from OpenSSL and spells them in a URL-safe alphabet, six bits to a character.
 * The encoder takes three bytes at a time and then handles the one or two left over.
 */
#include "MirvakCore/platform/RandomToken.h"

#include <array>
#include <stdexcept>

#include <openssl/rand.h>

namespace mirvak {

std::string randomToken() {
    std::array<unsigned char, 32> bytes{};
    // Any result but 1 must throw, because the zero-filled array would otherwise be encoded as a
    // token.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("The system's secure random source is unavailable.");
    }
    return base64URLUnpadded(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string base64URLUnpadded(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    // The exact length, rounded up: 32 bytes give 130 / 3 = 43.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        // The casts keep a byte of 0x80 or more from being sign-extended over its neighbours'
        // bits.
        const unsigned value = (static_cast<unsigned char>(bytes[index]) << 16) |
                               (static_cast<unsigned char>(bytes[index + 1]) << 8) |
                               static_cast<unsigned char>(bytes[index + 2]);
        text += alphabet[(value >> 18) & 0x3F];
        text += alphabet[(value >> 12) & 0x3F];
        text += alphabet[(value >> 6) & 0x3F];
        text += alphabet[value & 0x3F];
    }
    const std::size_t left = bytes.size() - index;
    // Eight bits fill two characters, the last padded with four zero bits: 0xFF becomes 63 and 48,
    // "_w".
    if (left == 1) {
        const unsigned value = static_cast<unsigned char>(bytes[index]) << 16;
        text += alphabet[(value >> 18) & 0x3F];
        text += alphabet[(value >> 12) & 0x3F];
    } else if (left == 2) {
        const unsigned value =
            (static_cast<unsigned char>(bytes[index]) << 16) | (static_cast<unsigned char>(bytes[index + 1]) << 8);
        text += alphabet[(value >> 18) & 0x3F];
        text += alphabet[(value >> 12) & 0x3F];
        text += alphabet[(value >> 6) & 0x3F];
    }
    return text;
}

} // namespace mirvak
