#pragma once

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

class Url;

// The web addresses of the meeting services and the rule every link taken
// from outside (a calendar, a page) must pass before it is kept or opened.
// Pure functions; links are absolute URL text, kept as given.
struct MeetingLink {
    // The web hosts of the meeting services, compared in lower case.
    static constexpr std::string_view meetHost = "meet.google.com";
    static constexpr std::string_view zoomDomain = "zoom.us"; // and every subdomain
    static constexpr std::array<std::string_view, 3> teamsHosts{"teams.microsoft.com", "teams.live.com",
                                                                "teams.cloud.microsoft"};

    // The link unchanged when it is https (in any case), names a host and
    // carries neither user nor password; nothing otherwise.
    static std::optional<std::string> safeWebURL(const std::optional<std::string>& url);
    static bool isSafe(const Url& url);

    // The service whose host a safe link names: the Meet host exactly, the
    // Zoom domain or any of its subdomains, one of the Teams hosts exactly.
    // Path, query and port play no part. Nothing for an unsafe link or
    // another host.
    static std::optional<MeetingProvider> provider(const std::optional<std::string>& url);
    // The same for a host already lower-cased.
    static std::optional<MeetingProvider> providerOfHost(std::string_view lowercaseHost);
};

} // namespace mirvak
