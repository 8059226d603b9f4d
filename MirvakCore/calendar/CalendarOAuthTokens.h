#pragma once

#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The tokens of one signed-in calendar account.
struct CalendarOAuthTokens {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    Date expiresAt;

    // "accessToken" and "expiresAt" (seconds since 2001) required,
    // "refreshToken" optional.
    static CalendarOAuthTokens fromJSON(const nlohmann::json& json);

    bool operator==(const CalendarOAuthTokens&) const = default;
};

// "refreshToken" left out when absent; "expiresAt" as seconds since 2001.
void to_json(nlohmann::json& json, const CalendarOAuthTokens& tokens);

} // namespace mirvak
