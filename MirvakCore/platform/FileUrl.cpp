/*
 * Turns absolute paths into file URLs and back, byte by byte. Both directions share
 * `isPathCharacter`: what the writer leaves bare is what the reader accepts bare, and other bytes
 * have to be escaped. The reader also takes the scheme and host in either letter case, and escapes
 * that were not needed. It drops final slashes, so its result does not tell whether the URL named
 * a folder.
 */
#include "MirvakCore/platform/FileUrl.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/HexDigit.h"

#include <cstring>

namespace mirvak {

namespace {

constexpr std::string_view scheme = "file://";
constexpr char hexDigits[] = "0123456789ABCDEF";

// Unreserved characters, sub-delimiters, ":", "@" and "/": what a URL path
// may hold as it stands. Spelled out rather than taken from <cctype>, whose
// answers follow the process locale.
bool isPathCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // strchr also finds the terminator of the list, so without the first test a NUL byte would
    // pass as a path character.
    return c != '\0' && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

// Folds only `text`, and only its ASCII letters, so `prefix` has to be in lower case already.
bool startsWithInsensitive(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string fileUrlText(const std::filesystem::path& path, bool isDirectory) {
    const std::string& native = path.native();
    if (!path.is_absolute()) {
        throw Error("A file URL needs an absolute path: " + native);
    }
    if (native.find('\0') != std::string::npos) {
        throw Error("A file URL cannot hold a NUL byte.");
    }
    std::string text(scheme);
    for (char c : native) {
        auto byte = static_cast<unsigned char>(c);
        if (isPathCharacter(byte)) {
            text.push_back(c);
        } else {
            text.push_back('%');
            text.push_back(hexDigits[byte >> 4]);
            text.push_back(hexDigits[byte & 0x0F]);
        }
    }
    if (isDirectory && text.back() != '/') {
        text.push_back('/');
    }
    return text;
}

std::optional<std::filesystem::path> pathFromFileUrl(std::string_view text) {
    if (!startsWithInsensitive(text, scheme)) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = rest.substr(0, slash);
    constexpr std::string_view localhost = "localhost";
    // Equal length and a matching prefix together compare the whole host, so "localhost.example"
    // is refused.
    if (!host.empty() && !(host.size() == localhost.size() && startsWithInsensitive(host, localhost))) {
        return std::nullopt;
    }
    std::string_view encoded = rest.substr(slash);
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            // Two digits must follow: in "/%4" the "%" is at index 1, and 1 + 2 reaches the size
            // 3, so the text is refused.
            if (i + 2 >= encoded.size()) {
                return std::nullopt;
            }
            const int high = hexDigitValue(encoded[i + 1]);
            const int low = hexDigitValue(encoded[i + 2]);
            if (high < 0 || low < 0 || (high == 0 && low == 0)) {
                return std::nullopt;
            }
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (isPathCharacter(static_cast<unsigned char>(c))) {
            decoded.push_back(c);
        } else {
            return std::nullopt;
        }
    }
    // Stops at one character, so the root stays "/" and does not become an empty path.
    while (decoded.size() > 1 && decoded.back() == '/') {
        decoded.pop_back();
    }
    return std::filesystem::path(decoded);
}

} // namespace mirvak
