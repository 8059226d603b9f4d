/*
 * Converts the index cache to and from JSON, storing the items as an object keyed by identifier.
 * Reading is all or nothing, since the first bad item throws and no partial cache is returned. The
 * version is read but not judged here, so the caller has to compare it.
 */
#include "MirvakCore/surfaces/SpotlightIndexCache.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

nlohmann::json SpotlightIndexCache::toJSON() const {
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

SpotlightIndexCache SpotlightIndexCache::fromJSON(const nlohmann::json& json) {
    SpotlightIndexCache cache;
    cache.version = json::required<std::int64_t>(json, "version");
    cache.lastIndexedAt = json::optionalDate(json, "lastIndexedAt");
    const auto members = json::required<nlohmann::json>(json, "items");
    if (!members.is_object()) {
        throw json::DecodingError("Expected an object.", {"items"});
    }
    for (const auto& [identifier, item] : members.items()) {
        try {
            cache.items[identifier] = {json::required<std::string>(item, "signature"),
                                       json::required<std::string>(item, "fingerprint")};
        } catch (const json::DecodingError& error) {
            // The inner key is added first and the outer one second, so that a bad signature of
            // item `m1` is reported under `items`, then `m1`, then `signature`.
            throw error.prefixed(identifier).prefixed("items");
        }
    }
    return cache;
}

} // namespace mirvak
