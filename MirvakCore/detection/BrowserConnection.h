#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The most recent accepted extension handshake of one browser, kept in the
// inbox's presence folder. Its JSON has exactly the four keys, all required;
// `receivedAt` is a number of seconds since 2001-01-01T00:00:00Z.
struct BrowserConnection {
    std::int64_t schemaVersion = 1;
    std::string browser; // browser key
    std::string extensionVersion;
    Date receivedAt;

    static BrowserConnection fromJSON(const nlohmann::json& json);

    bool operator==(const BrowserConnection&) const = default;
};

void to_json(nlohmann::json& json, const BrowserConnection& connection);

} // namespace mirvak
