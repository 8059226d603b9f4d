/*
 * Converts an account's tokens to and from JSON, using the same keys and expiry form in both
 * directions.
 */
#include "MirvakCore/calendar/CalendarOAuthTokens.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

CalendarOAuthTokens CalendarOAuthTokens::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CalendarOAuthTokens tokens;
    tokens.accessToken = json::required<std::string>(json, "accessToken");
    tokens.refreshToken = json::optional<std::string>(json, "refreshToken");
    // Date counts from 1970 but the JSON from 2001, so a stored 0 means 978307200 seconds since
    // 1970.
    tokens.expiresAt = json::requiredReferenceDate(json, "expiresAt");
    return tokens;
}

void to_json(nlohmann::json& json, const CalendarOAuthTokens& tokens) {
    json = nlohmann::json::object();
    json["accessToken"] = tokens.accessToken;
    json::setOptional(json, "refreshToken", tokens.refreshToken);
    json["expiresAt"] = json::referenceDate(tokens.expiresAt);
}

} // namespace mirvak
