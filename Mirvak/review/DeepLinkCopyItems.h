#pragma once

#include "Mirvak/ui/MenuEntry.h"
#include "Mirvak/review/ReviewDeepLinkAction.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The link copies a review offers, as menu lines: the pair of copy items
// for one moment or passage, and the review menu's three items. Each item
// reads what it needs when chosen, not when the menu was built.
struct DeepLinkCopyItems {
    // "<linkTitle>" then "<markdownTitle>", at `offset`.
    static std::vector<MenuEntry> entries(const ReviewDeepLinkAction& action, std::optional<double> offset,
                                          const std::string& linkTitle, const std::string& markdownTitle);
    // A marked moment's menu: "Copy link", "Copy Markdown link".
    static std::vector<MenuEntry> momentLinkMenu(const ReviewDeepLinkAction& action, double offset);
    // A transcript passage's items: "Copy link to passage", "Copy Markdown
    // link to passage".
    static std::vector<MenuEntry> passageLinkItems(const ReviewDeepLinkAction& action, double offset);
    // The review's menu: both copies at the current time, a divider, and
    // "Copy Link to Meeting" without a time.
    static std::vector<MenuEntry> reviewLinkMenu(const ReviewDeepLinkAction& action);
};

} // namespace mirvak
