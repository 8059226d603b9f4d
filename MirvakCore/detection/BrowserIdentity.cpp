#include "MirvakCore/detection/BrowserIdentity.h"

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

} // namespace mirvak
