#pragma once

#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The tokens of one connected account: the bearer token of API requests,
// the token that obtains new ones, and when the bearer token stops being
// valid. Secrets: kept only in a token store, never logged.
struct CalendarOAuthTokens {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    Date expiresAt;

    // Keys "accessToken", "refreshToken" (written only when present, absent
    // when missing) and "expiresAt" as seconds since 2001-01-01T00:00:00Z.
    static CalendarOAuthTokens fromJSON(const nlohmann::json& json);

    bool operator==(const CalendarOAuthTokens&) const = default;
};

void to_json(nlohmann::json& json, const CalendarOAuthTokens& tokens);

} // namespace mirvak
