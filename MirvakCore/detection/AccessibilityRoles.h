#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The one table from AT-SPI role names to the accessibility role names
// detection reasons with, shared by the meeting window walk and the chat
// reader:
//   controls    "push button", "toggle button" → "AXButton";
//               "check box" → "AXCheckBox"; "radio button" → "AXRadioButton";
//               "combo box" → "AXPopUpButton"
//   texts       "static", "label" → "AXStaticText"; "heading" → "AXHeading"
//   containers  "frame", "window", "dialog" → "AXWindow";
//               "panel", "filler", "section", "grouping" → "AXGroup";
//               "scroll pane" → "AXScrollArea"; "split pane" → "AXSplitGroup";
//               "page tab list" → "AXTabGroup"; "tool bar" → "AXToolbar";
//               "document web" → "AXWebArea"
//   lists       "list", "list box" → "AXList"; "table", "tree table" →
//               "AXTable"; "tree" → "AXOutline"
// Any other name (letter case counts) stands for itself, so that it is
// never empty and never one of the roles above.
struct AccessibilityRoles {
    static std::string axRole(std::string_view atspiRoleName);
};

} // namespace mirvak
