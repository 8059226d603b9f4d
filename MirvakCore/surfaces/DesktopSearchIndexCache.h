#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// What the indexer last sent to the desktop's search index, kept in
// "spotlight-index.json" in the library's support folder: per entry, the
// signature of the inputs it was built from and the fingerprint of the
// record itself.
struct DesktopSearchIndexCache {
    struct Item {
        std::string signature;
        std::string fingerprint;
        bool operator==(const Item&) const = default;
    };

    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    // When the last completed run started; absent until one completes.
    std::optional<Date> lastIndexedAt;
    // Keyed by the entry's unique identifier, the meeting's id.
    std::map<std::string, Item> items;

    bool operator==(const DesktopSearchIndexCache&) const = default;

    // {"version": 1, "lastIndexedAt": "2026-03-01T09:30:00Z" (only when
    // set), "items": {"<id>": {"signature": …, "fingerprint": …}}}.
    nlohmann::json toJSON() const;
    // The cache file's text: `json::pretty(toJSON())` byte for byte, laid
    // out directly, since the indexer writes the whole cache after every
    // batch it sends. Throws json::EncodingError as `pretty` does.
    std::string encoded() const;
    // "version" and "items" are required, "lastIndexedAt" optional, other
    // members ignored; throws json::DecodingError otherwise. The version is
    // read as it stands, any number.
    static DesktopSearchIndexCache fromJSON(const nlohmann::json& json);
};

// The count and date the settings show, taken from the cache.
struct DesktopSearchIndexStatus {
    std::int64_t indexedCount = 0;
    std::optional<Date> lastIndexedAt;
    bool operator==(const DesktopSearchIndexStatus&) const = default;

    static DesktopSearchIndexStatus of(const DesktopSearchIndexCache& cache) {
        return {static_cast<std::int64_t>(cache.items.size()), cache.lastIndexedAt};
    }
};

} // namespace mirvak
