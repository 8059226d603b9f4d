/*
 * Maps window classes and executable names to stored application identifiers through two fixed
 * tables and one shared lookup. The two entry points differ on a miss: an unknown class is
 * returned as it is, an unknown executable gives nothing.
 */
#include "MirvakCore/platform/ApplicationIdentity.h"

#include <array>

namespace mirvak {

namespace {

struct Row {
    std::string_view name; // window class or executable name
    std::string_view bundleID;
};

// Several classes may share an identifier, as the Edge channels do, while the Chrome channels keep
// separate ones.
constexpr std::array<Row, 10> windowClasses{{
    {"Google-chrome", "com.google.Chrome"},
    {"Google-chrome-beta", "com.google.Chrome.beta"},
    {"Google-chrome-unstable", "com.google.Chrome.dev"},
    {"Microsoft-edge", "com.microsoft.edgemac"},
    {"Microsoft-edge-beta", "com.microsoft.edgemac"},
    {"Microsoft-edge-dev", "com.microsoft.edgemac"},
    {"Brave-browser", "com.brave.Browser"},
    {"Chromium", "org.chromium.Chromium"},
    {"zoom", "us.zoom.xos"},
    {"Microsoft Teams - Preview", "com.microsoft.teams"},
}};

// Holds bare file names, since the folder is removed before the lookup.
constexpr std::array<Row, 6> executables{{
    {"chrome", "com.google.Chrome"},
    {"msedge", "com.microsoft.edgemac"},
    {"brave", "com.brave.Browser"},
    {"chromium", "org.chromium.Chromium"},
    {"zoom", "us.zoom.xos"},
    {"teams", "com.microsoft.teams"},
}};

// Changes only A to Z, whatever the locale, and leaves the bytes of non-ASCII characters alone.
char lowerASCII(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringASCIICase(std::string_view a, std::string_view b) {
    // Whole names must match, so "chrome-beta" does not count as "chrome".
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerASCII(a[i]) != lowerASCII(b[i])) {
            return false;
        }
    }
    return true;
}

template <std::size_t N>
std::optional<std::string> lookUp(const std::array<Row, N>& table, std::string_view name) {
    for (const Row& row : table) {
        if (equalIgnoringASCIICase(row.name, name)) {
            return std::string(row.bundleID);
        }
    }
    return std::nullopt;
}

} // namespace

std::string ApplicationIdentity::bundleIDForWindowClass(std::string_view windowClass) {
    // "google-chrome" becomes "com.google.Chrome", while an unlisted "Firefox" comes back with its
    // spelling unchanged.
    return lookUp(windowClasses, windowClass).value_or(std::string(windowClass));
}

std::optional<std::string> ApplicationIdentity::bundleIDForExecutable(std::string_view executable) {
    // "/opt/google/chrome/chrome" is looked up as "chrome". A path ending in a slash leaves an
    // empty name, which matches no row.
    const std::size_t slash = executable.rfind('/');
    if (slash != std::string_view::npos) {
        executable.remove_prefix(slash + 1);
    }
    return lookUp(executables, executable);
}

} // namespace mirvak
