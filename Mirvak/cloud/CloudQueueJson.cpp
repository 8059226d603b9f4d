/*
 * Converts paths and byte strings to and from the text forms stored in JSON. Both path readers go
 * through one helper, so a bad URL gives the same error at its key whether the field is required
 * or optional. The Base64 decoder reports bad text as an empty optional, and the reader above it
 * turns that into a decoding error, keeping it apart from an absent field.
 */
#include "Mirvak/cloud/CloudQueueJson.h"

#include "MirvakCore/platform/FileUrl.h"

#include <openssl/evp.h>

#include <limits>
#include <utility>

namespace mirvak::cloudjson {

namespace {

std::filesystem::path pathOfUrl(const std::string& text, std::string_view key) {
    auto path = pathFromFileUrl(text);
    if (!path || path->empty()) {
        throw json::DecodingError("The text is not a file URL.", {std::string(key)});
    }
    return std::move(*path);
}

bool isBase64Character(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '+' || character == '/';
}

} // namespace

nlohmann::json fileUrl(const std::filesystem::path& path, bool isDirectory) {
    try {
        return fileUrlText(path, isDirectory);
    } catch (const Error& error) {
        // Rethrown as an encoding error, so callers meet the JSON helpers' own error type.
        throw json::EncodingError(error.description());
    }
}

std::filesystem::path requiredFileUrl(const nlohmann::json& object, std::string_view key) {
    return pathOfUrl(json::required<std::string>(object, key), key);
}

std::optional<std::filesystem::path> optionalFileUrl(const nlohmann::json& object, std::string_view key) {
    const auto text = json::optional<std::string>(object, key);
    if (!text) {
        return std::nullopt;
    }
    return pathOfUrl(*text, key);
}

std::string base64(std::string_view bytes) {
    // Four characters for each started group of three bytes: 4 bytes give 4 * (6 / 3) = 8. The
    // terminating NUL that OpenSSL adds lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock takes an int length; a bookmark is a few hundred bytes.
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::optional<std::string> fromBase64(std::string_view text) {
    // EVP_DecodeBlock skips white space and does not say how much padding
    // it met, so the form is checked here: whole groups of four, the
    // alphabet only, "=" only as the last one or two characters.
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    // Any "=" before the counted padding fails here: "A===" counts as padding 2 and is refused at
    // index 1.
    for (std::size_t index = 0; index < text.size() - padding; ++index) {
        if (!isBase64Character(text[index])) {
            return std::nullopt;
        }
    }
    // Empty text is valid and means no bytes, unlike the empty optional for bad text.
    if (text.empty()) {
        return std::string();
    }
    std::string bytes(3 * (text.size() / 4), '\0');
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0 || static_cast<std::size_t>(decoded) < padding) {
        return std::nullopt;
    }
    // OpenSSL counts padding as zero bytes, so these are cut off: "TQ==" decodes to 3, less 2
    // leaves the single byte "M".
    bytes.resize(static_cast<std::size_t>(decoded) - padding);
    return bytes;
}

std::optional<std::string> optionalBytes(const nlohmann::json& object, std::string_view key) {
    const auto text = json::optional<std::string>(object, key);
    if (!text) {
        return std::nullopt;
    }
    auto bytes = fromBase64(*text);
    if (!bytes) {
        throw json::DecodingError("The text is not valid Base64.", {std::string(key)});
    }
    return bytes;
}

} // namespace mirvak::cloudjson
