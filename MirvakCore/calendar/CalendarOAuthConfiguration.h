#pragma once

#include "MirvakCore/archive/library/manifest/CalendarProvider.h"
#include "MirvakCore/platform/Url.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The OAuth client a user registered with Google or Microsoft (a desktop
// application client: its ID and, for Google, perhaps a secret), and the
// provider's fixed endpoints and scopes. Nothing of a client is built into
// the system. The application keeps the record in the keyring as JSON.
struct CalendarOAuthConfiguration {
    CalendarProvider provider = CalendarProvider::google;
    std::string clientID;
    std::optional<std::string> clientSecret;

    // The scopes asked of Microsoft, also sent with every Microsoft token
    // request.
    static constexpr std::string_view microsoftScopes = "Calendars.Read offline_access";

    // False for `apple`; otherwise whether the client ID has something
    // besides white space and line breaks. A secret is never required.
    bool isConfigured() const;

    // The provider's values: Google's for `google`, Microsoft's for every
    // other provider (the operations that use them refuse `apple` first).
    std::string scopes() const;
    Url authorizationEndpoint() const;
    Url tokenEndpoint() const;

    // Keys "provider", "clientID" and "clientSecret"; the secret's key is
    // written only when a secret is present and reads as absent when
    // missing. Other keys are ignored.
    static CalendarOAuthConfiguration fromJSON(const nlohmann::json& json);

    bool operator==(const CalendarOAuthConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const CalendarOAuthConfiguration& configuration);

} // namespace mirvak
