#pragma once

#include <string_view>

namespace mirvak {

// The hosts of the outside calendar services, in one place: every address
// the calendar feature (and the Google sign-in of cloud backup) sends to is
// built from these, with https and the path of the operation.
struct CalendarServiceHosts {
    // Google's OAuth sign-in page, opened in the browser.
    static constexpr std::string_view googleAuthorization = "accounts.google.com";
    // Google's token and revoke endpoints.
    static constexpr std::string_view googleToken = "oauth2.googleapis.com";
    // Google's APIs, which also prefix Google's scope names.
    static constexpr std::string_view googleAPIs = "www.googleapis.com";
    // The Microsoft identity platform: sign-in page and token endpoint.
    static constexpr std::string_view microsoftIdentity = "login.microsoftonline.com";
    // Microsoft Graph.
    static constexpr std::string_view microsoftGraph = "graph.microsoft.com";
};

} // namespace mirvak
