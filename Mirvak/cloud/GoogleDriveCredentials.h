#pragma once

#include "MirvakCore/platform/Date.h"

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The tokens of one Google sign-in. `connectionID` (a fresh random UUID
// text per sign-in) is the only account identity the rest of cloud backup
// sees; `refreshToken` is never empty. Stored in the keyring as compact
// JSON, `expiresAt` as seconds since 2001-01-01T00:00:00Z.
struct GoogleDriveCredentials {
    std::string connectionID;
    std::string accessToken;
    std::string refreshToken;
    Date expiresAt;

    // All four members required.
    static GoogleDriveCredentials fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const GoogleDriveCredentials&) const = default;
};

} // namespace mirvak
