/*
 * Decides whether a link from outside may be kept and which meeting service it belongs to. Both
 * public entry points parse the text and apply isSafe first.
 */
#include "MirvakCore/archive/library/manifest/MeetingLink.h"

#include "MirvakCore/platform/Url.h"

#include <algorithm>

namespace mirvak {

namespace {

// Changes A to Z only, whatever the locale; other bytes, UTF-8 included, stay as they are.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

} // namespace

bool MeetingLink::isSafe(const Url& url) {
    return asciiLowercased(url.scheme()) == "https" && url.host() && !url.host()->empty() && !url.hasUserInfo();
}

std::optional<std::string> MeetingLink::safeWebURL(const std::optional<std::string>& url) {
    if (!url) {
        return std::nullopt;
    }
    const std::optional<Url> parsed = Url::parse(*url);
    if (!parsed || !isSafe(*parsed)) {
        return std::nullopt;
    }
    // Returns the caller's text, not one rebuilt from the parsed form.
    return url;
}

std::optional<MeetingProvider> MeetingLink::providerOfHost(std::string_view lowercaseHost) {
    if (lowercaseHost == meetHost) {
        return MeetingProvider::meet;
    }
    // The dot test keeps lookalike names out: "us02web.zoom.us" has "." at index 15 - 7 - 1 = 7
    // and passes, while "notzoom.us" has "t" at index 2 and fails.
    if (lowercaseHost == zoomDomain ||
        (lowercaseHost.size() > zoomDomain.size() && lowercaseHost.ends_with(zoomDomain) &&
         lowercaseHost[lowercaseHost.size() - zoomDomain.size() - 1] == '.')) {
        return MeetingProvider::zoom;
    }
    if (std::find(teamsHosts.begin(), teamsHosts.end(), lowercaseHost) != teamsHosts.end()) {
        return MeetingProvider::teams;
    }
    return std::nullopt;
}

std::optional<MeetingProvider> MeetingLink::provider(const std::optional<std::string>& url) {
    if (!url) {
        return std::nullopt;
    }
    const std::optional<Url> parsed = Url::parse(*url);
    if (!parsed || !isSafe(*parsed)) {
        return std::nullopt;
    }
    return providerOfHost(asciiLowercased(*parsed->host()));
}

} // namespace mirvak
