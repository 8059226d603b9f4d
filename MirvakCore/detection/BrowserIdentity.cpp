#include "MirvakCore/detection/BrowserIdentity.h"

#include "MirvakCore/platform/UserDefaults.h"

#include <algorithm>

namespace mirvak {

const std::map<std::string, std::string, std::less<>>& BrowserIdentity::bundleIDs() {
    // Chromium is Debian's unbranded build of the same browser.
    static const std::map<std::string, std::string, std::less<>> table{
        {"chrome", "com.google.Chrome"},
        {"edge", "com.microsoft.edgemac"},
        {"brave", "com.brave.Browser"},
        {"chromium", "org.chromium.Chromium"},
    };
    return table;
}

std::optional<std::string> BrowserIdentity::bundleID(std::string_view browser) {
    const auto& table = bundleIDs();
    const auto found = table.find(browser);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool BrowserIdentity::isExtensionID(std::string_view id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

std::string BrowserIdentity::origin(std::string_view extensionID) {
    return "chrome-extension://" + std::string(extensionID) + "/";
}

std::vector<std::string> BrowserIdentity::allowedOrigins(const std::vector<std::string>& extraIDs,
                                                         std::vector<std::string>* ignored) {
    std::vector<std::string> origins{origin(extensionID)};
    for (const std::string& id : extraIDs) {
        if (!isExtensionID(id)) {
            if (ignored != nullptr) {
                ignored->push_back(id);
            }
            continue;
        }
        std::string candidate = origin(id);
        if (std::find(origins.begin(), origins.end(), candidate) == origins.end()) {
            origins.push_back(std::move(candidate));
        }
    }
    return origins;
}

std::vector<std::string> BrowserIdentity::allowedOrigins(const UserDefaults& defaults,
                                                         std::vector<std::string>* ignored) {
    return allowedOrigins(defaults.stringArray(extraExtensionIDsKey).value_or(std::vector<std::string>{}), ignored);
}

} // namespace mirvak
