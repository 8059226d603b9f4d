#include "MirvakCore/platform/Uuid.h"

#include "MirvakCore/platform/Error.h"

#include <array>
#include <cstdint>

#include <openssl/rand.h>

namespace mirvak {

namespace {

constexpr char upperHexDigits[] = "0123456789ABCDEF";

bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

Uuid Uuid::random() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw Error("The system's random number source failed.");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text.push_back('-');
        }
        text.push_back(upperHexDigits[bytes[index] >> 4]);
        text.push_back(upperHexDigits[bytes[index] & 0x0F]);
    }
    return Uuid(std::move(text));
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::string canonical(text);
    for (std::size_t index = 0; index < canonical.size(); ++index) {
        char& character = canonical[index];
        if (isHyphenPosition(index)) {
            if (character != '-') {
                return std::nullopt;
            }
        } else if (character >= 'a' && character <= 'f') {
            character = static_cast<char>(character - 'a' + 'A');
        } else if (!((character >= '0' && character <= '9') || (character >= 'A' && character <= 'F'))) {
            return std::nullopt;
        }
    }
    return Uuid(std::move(canonical));
}

} // namespace mirvak
