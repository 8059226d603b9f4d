#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class UserDefaults;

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

    // The user default naming further extensions (a developer's own build
    // of the extension, or a test's) that may call the host, as a list of
    // extension ids.
    static constexpr std::string_view extraExtensionIDsKey = "detection.extraBrowserExtensionIDs";

    // An extension id as browsers derive it: 32 letters a to p.
    static bool isExtensionID(std::string_view id);
    // "chrome-extension://<id>/".
    static std::string origin(std::string_view extensionID);
    // The product's origin, then the origins of the well-formed `extraIDs`
    // in their order, each once. A malformed id is left out and named in
    // `ignored` (when given).
    static std::vector<std::string> allowedOrigins(const std::vector<std::string>& extraIDs,
                                                   std::vector<std::string>* ignored = nullptr);
    // The same with the extra ids stored under `extraExtensionIDsKey`.
    static std::vector<std::string> allowedOrigins(const UserDefaults& defaults,
                                                   std::vector<std::string>* ignored = nullptr);
};

} // namespace mirvak
