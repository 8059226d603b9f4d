/*
 * Reads a URL query into names and values, and writes a map of pairs back as one. Splitting comes
 * before decoding, so an escaped "%26" or "%3D" ends up inside a name or value instead of dividing
 * it. One malformed escape makes the whole parse fail.
 */
#include "MirvakCore/platform/QueryItem.h"

#include "MirvakCore/platform/Url.h"
#include "MirvakCore/platform/HexDigit.h"

#include <algorithm>

namespace mirvak {

namespace {

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // Both digits must exist: "%4" stops here (0 + 2 >= 2), while "%41" goes on to 4 * 16 + 1
        // = 65, "A".
        if (index + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(text[index + 1]);
        const int low = hexDigitValue(text[index + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

} // namespace

std::optional<std::vector<QueryItem>> QueryItem::parse(std::string_view query) {
    std::vector<QueryItem> items;
    if (query.empty()) {
        return items;
    }
    std::size_t start = 0;
    // With "<=", the empty piece after a final "&" still counts: "a&" gives "a" and then an item
    // with an empty name and no value.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view piece = query.substr(start, end - start);
        const std::size_t equals = piece.find('=');
        QueryItem item;
        const auto name = percentDecoded(piece.substr(0, equals));
        if (!name) {
            return std::nullopt;
        }
        item.name = *name;
        if (equals != std::string_view::npos) {
            item.value = percentDecoded(piece.substr(equals + 1));
            // A failed decode must end the parse here, or the item would look like one written
            // without "=".
            if (!item.value) {
                return std::nullopt;
            }
        }
        items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

std::string QueryItem::encodedQuery(const std::map<std::string, std::string>& pairs) {
    std::string query;
    for (const auto& [name, value] : pairs) {
        if (!query.empty()) {
            query += '&';
        }
        query += percentEncoded(name);
        query += '=';
        query += percentEncoded(value);
    }
    return query;
}

} // namespace mirvak
