/*
 * Runs one table of AT-SPI role names through two lookups, AccessibilityRoles::axRole for the
 * mapped role and NativeChatClassifier::containerRole for whether that role can hold a chat, so
 * that a change to either mapping is checked against the same rows.
 */
#include "MirvakCore/detection/AccessibilityRoles.h"
#include "MirvakCore/detection/NativeChatClassifier.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

TEST(AccessibilityRoles, OneTableServesTheWindowWalkAndTheChatReader) {
    // AT-SPI role name | role | chat container
    const struct {
        std::string atspi;
        std::string role;
        bool chat;
    } cases[] = {
        {"push button", "AXButton", false},
        {"toggle button", "AXButton", false},
        {"check box", "AXCheckBox", false},
        {"radio button", "AXRadioButton", false},
        {"combo box", "AXPopUpButton", false},
        {"label", "AXStaticText", false},
        {"static", "AXStaticText", false},
        {"heading", "AXHeading", false},
        {"frame", "AXWindow", false},
        {"dialog", "AXWindow", false},
        {"filler", "AXGroup", true},
        {"panel", "AXGroup", true},
        {"scroll pane", "AXScrollArea", true},
        {"split pane", "AXSplitGroup", false},
        {"page tab list", "AXTabGroup", false},
        {"tool bar", "AXToolbar", false},
        {"document web", "AXWebArea", false},
        {"list", "AXList", true},
        {"image", "image", false},
        {"Push Button", "Push Button", false},
    };
    // The last two rows pin the fallback: "image" has no mapping and comes back unchanged, and so
    // does "Push Button", which shows that the lookup is case-sensitive.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.atspi);
        EXPECT_EQ(AccessibilityRoles::axRole(row.atspi), row.role);
        // Compares just whether a container role exists, not which one it is.
        EXPECT_EQ(NativeChatClassifier::containerRole(row.atspi).has_value(), row.chat);
    }
}

} // namespace
} // namespace mirvak
