/*
 * Turns the record of what was last sent to the search index into JSON and back. Writing goes two
 * ways, through a JSON value or straight into text, and both must give the same members in the
 * same form, so a change to one belongs in the other too. Reading refuses the whole cache when a
 * single entry is malformed.
 */
#include "MirvakCore/surfaces/DesktopSearchIndexCache.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace mirvak {

nlohmann::json DesktopSearchIndexCache::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["version"] = version;
    json::setOptional(json, "lastIndexedAt", lastIndexedAt);
    nlohmann::json members = nlohmann::json::object();
    for (const auto& [identifier, item] : items) {
        members[identifier] = {{"signature", item.signature}, {"fingerprint", item.fingerprint}};
    }
    json["items"] = std::move(members);
    return json;
}

namespace {

// One string as the general writer writes it. Identifiers and hashes are
// printable ASCII that the writer copies as they are, between quotes; any
// other text goes through the writer itself.
void appendString(const std::string& text, std::string& out) {
    // Bytes of 0x80 and above fail this range whether char is signed or not, so accented text
    // reaches the writer; so does a/b, because of its slash.
    const bool plain = std::all_of(text.begin(), text.end(), [](char character) {
        return character >= 0x20 && character < 0x7F && character != '"' && character != '\\' && character != '/';
    });
    if (!plain) {
        out += json::compact(nlohmann::json(text));
        return;
    }
    out.push_back('"');
    out += text;
    out.push_back('"');
}

} // namespace

std::string DesktopSearchIndexCache::encoded() const {
    std::string out;
    // Two hashes and an identifier per item, with their layout.
    out.reserve(64 + items.size() * 220);
    // Members go out in ascending order of their names, and inside an entry fingerprint comes
    // before signature, because the default nlohmann object sorts its keys.
    out += "{\n  \"items\" : ";
    if (items.empty()) {
        out += "{}";
    } else {
        out.push_back('{');
        bool first = true;
        for (const auto& [identifier, item] : items) {
            out += first ? "\n    " : ",\n    ";
            first = false;
            appendString(identifier, out);
            out += " : {\n      \"fingerprint\" : ";
            appendString(item.fingerprint, out);
            out += ",\n      \"signature\" : ";
            appendString(item.signature, out);
            out += "\n    }";
        }
        out += "\n  }";
    }
    if (lastIndexedAt) {
        out += ",\n  \"lastIndexedAt\" : ";
        // A scratch object lets the helper that toJSON uses format the date here as well.
        nlohmann::json date = nlohmann::json::object();
        json::setOptional(date, "at", lastIndexedAt);
        out += json::compact(date.at("at"));
    }
    out += ",\n  \"version\" : ";
    out += std::to_string(version);
    out += "\n}";
    return out;
}

DesktopSearchIndexCache DesktopSearchIndexCache::fromJSON(const nlohmann::json& json) {
    DesktopSearchIndexCache cache;
    cache.version = json::required<std::int64_t>(json, "version");
    cache.lastIndexedAt = json::optionalDate(json, "lastIndexedAt");
    const auto members = json::required<nlohmann::json>(json, "items");
    // An array would also iterate, with its positions as keys, so the type is checked first.
    if (!members.is_object()) {
        throw json::DecodingError("Expected an object.", {"items"});
    }
    for (const auto& [identifier, item] : members.items()) {
        try {
            // Both members are strings, so swapping them here would still compile.
            cache.items[identifier] = {json::required<std::string>(item, "signature"),
                                       json::required<std::string>(item, "fingerprint")};
        } catch (const json::DecodingError& error) {
            throw error.prefixed(identifier).prefixed("items");
        }
    }
    return cache;
}

} // namespace mirvak
