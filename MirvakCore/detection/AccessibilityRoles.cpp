/*
 * Translates an AT-SPI role name by exact lookup in a fixed table and hands back the name itself
 * when the table has no entry.
 */
#include "MirvakCore/detection/AccessibilityRoles.h"

#include <map>

namespace mirvak {

std::string AccessibilityRoles::axRole(std::string_view atspiRoleName) {
    // Built once, on the first call, and only read afterwards. `std::less<>` lets `find` compare a
    // `string_view` directly, without building a temporary string for each lookup.
    static const std::map<std::string, std::string, std::less<>> roles{
        {"push button", "AXButton"},
        {"toggle button", "AXButton"},
        {"check box", "AXCheckBox"},
        {"radio button", "AXRadioButton"},
        {"combo box", "AXPopUpButton"},
        {"static", "AXStaticText"},
        {"label", "AXStaticText"},
        {"heading", "AXHeading"},
        {"frame", "AXWindow"},
        {"window", "AXWindow"},
        {"dialog", "AXWindow"},
        {"panel", "AXGroup"},
        {"filler", "AXGroup"},
        {"section", "AXGroup"},
        {"grouping", "AXGroup"},
        {"scroll pane", "AXScrollArea"},
        {"split pane", "AXSplitGroup"},
        {"page tab list", "AXTabGroup"},
        {"tool bar", "AXToolbar"},
        {"document web", "AXWebArea"},
        {"list", "AXList"},
        {"list box", "AXList"},
        {"table", "AXTable"},
        {"tree table", "AXTable"},
        {"tree", "AXOutline"},
    };
    const auto found = roles.find(atspiRoleName);
    // Both branches return a fresh string, so the result does not depend on the lifetime of the
    // argument.
    return found == roles.end() ? std::string(atspiRoleName) : found->second;
}

} // namespace mirvak
