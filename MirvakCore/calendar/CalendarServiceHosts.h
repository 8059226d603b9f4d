#pragma once

#include <string_view>

namespace mirvak {

// The hosts of Microsoft's calendar services, in one place: every address
// the calendar feature sends to Microsoft is built from these, with https
// and the path of the operation. Google's addresses, which cloud backup
// shares, are in MirvakCore/platform/GoogleEndpoints.h.
struct CalendarServiceHosts {
    // The Microsoft identity platform: sign-in page and token endpoint.
    static constexpr std::string_view microsoftIdentity = "login.microsoftonline.com";
    // Microsoft Graph.
    static constexpr std::string_view microsoftGraph = "graph.microsoft.com";
};

} // namespace mirvak
