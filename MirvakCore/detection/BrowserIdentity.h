#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The fixed names of the browser bridge.
struct BrowserIdentity {
    // The only browser extension allowed to call the native-messaging host.
    static constexpr std::string_view extensionID = "hgojkbmepcdlnafihgojkbmepcdlnafi";
    // The native-messaging host's name; its manifest is this name + ".json".
    static constexpr std::string_view nativeHost = "local.mirvak.detector";
    // Posted by the host after it stored a handshake or a piece of evidence.
    static constexpr std::string_view notification = "local.mirvak.browserEvidence";

    // Browser key (the lower-case word the whole bridge names a browser by:
    // command line, launcher, presence file, channel ids) to the
    // application identifier its evidence carries. A key not listed is an
    // unsupported browser everywhere.
    static const std::map<std::string, std::string, std::less<>>& bundleIDs();

    // The identifier of a supported browser key; nothing for any other.
    static std::optional<std::string> bundleID(std::string_view browser);
};

} // namespace mirvak
