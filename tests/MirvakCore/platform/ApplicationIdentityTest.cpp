/*
 * Checks the two lookups that turn what the system reports about an application into one stored
 * identity. One starts from a window class, the other from an executable name or path, and they
 * agree on the browsers and meeting applications both tables list.
 */
#include "MirvakCore/platform/ApplicationIdentity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Case is ignored, but the rest of the name must match as a whole. Chrome's beta and unstable
// channels keep identities of their own, while the Edge channels share one.
TEST(ApplicationIdentity, WindowClasses) {
    // Columns: WM_CLASS class, stored identity.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Google-chrome", "com.google.Chrome"},
        {"google-chrome", "com.google.Chrome"},
        {"GOOGLE-CHROME", "com.google.Chrome"},
        {"Google-chrome-beta", "com.google.Chrome.beta"},
        {"Google-chrome-unstable", "com.google.Chrome.dev"},
        {"Microsoft-edge", "com.microsoft.edgemac"},
        {"Microsoft-edge-beta", "com.microsoft.edgemac"},
        {"Microsoft-edge-dev", "com.microsoft.edgemac"},
        {"Brave-browser", "com.brave.Browser"},
        {"Chromium", "org.chromium.Chromium"},
        {"chromium", "org.chromium.Chromium"},
        {"zoom", "us.zoom.xos"},
        {"Microsoft Teams - Preview", "com.microsoft.teams"},
        // The instance of a browser with its own profile folder is never
        // looked up; an unknown class stays as it is.
        {"chromium (/tmp/profile)", "chromium (/tmp/profile)"},
        {"ffplay", "ffplay"},
        {"", ""},
    };
    for (const auto& [windowClass, bundleID] : cases) {
        SCOPED_TRACE(windowClass);
        EXPECT_EQ(ApplicationIdentity::bundleIDForWindowClass(windowClass), bundleID);
    }
}

// Paths are matched by their last component, so "/opt/google/chrome/chrome" is looked up as
// "chrome". "/usr/bin/" has an empty last component and finds nothing.
TEST(ApplicationIdentity, Executables) {
    // Columns: executable, stored identity ("" = unknown).
    const std::vector<std::pair<std::string, std::string>> cases{
        {"chrome", "com.google.Chrome"},
        {"/opt/google/chrome/chrome", "com.google.Chrome"},
        {"msedge", "com.microsoft.edgemac"},
        {"brave", "com.brave.Browser"},
        {"/usr/lib/chromium/chromium", "org.chromium.Chromium"},
        {"Chromium", "org.chromium.Chromium"},
        {"zoom", "us.zoom.xos"},
        {"teams", "com.microsoft.teams"},
        {"firefox-esr", ""},
        {"/usr/bin/", ""},
    };
    for (const auto& [executable, bundleID] : cases) {
        SCOPED_TRACE(executable);
        // Unlike the window class lookup, which hands an unknown name back, this one returns an
        // optional. value_or turns its empty state into the "" used in the table.
        EXPECT_EQ(ApplicationIdentity::bundleIDForExecutable(executable).value_or(""), bundleID);
    }
}

} // namespace
} // namespace mirvak
