/*
 * Converts the tokens of a sign-in to and from the JSON record kept in the secret store, using the
 * same four keys in both directions.
 */
#include "Mirvak/cloud/GoogleDriveCredentials.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

GoogleDriveCredentials GoogleDriveCredentials::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    GoogleDriveCredentials credentials;
    credentials.connectionID = json::required<std::string>(json, "connectionID");
    credentials.accessToken = json::required<std::string>(json, "accessToken");
    credentials.refreshToken = json::required<std::string>(json, "refreshToken");
    // Must stay the counterpart of `referenceDate` in `toJSON`: reading with another epoch would
    // shift each stored expiry and upset the refresh decision.
    credentials.expiresAt = json::requiredReferenceDate(json, "expiresAt");
    return credentials;
}

nlohmann::json GoogleDriveCredentials::toJSON() const {
    return nlohmann::json{{"connectionID", connectionID},
                          {"accessToken", accessToken},
                          {"refreshToken", refreshToken},
                          {"expiresAt", json::referenceDate(expiresAt)}};
}

} // namespace mirvak
