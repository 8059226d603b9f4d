/*
 * Builds menu lines whose callbacks copy links through a ReviewDeepLinkAction. The moment and
 * passage menus differ only in their titles and share entries, which fixes the offset when the
 * menu is built; the review menu calls action.now() when an item is chosen. The callbacks capture
 * the action by value, so they do not depend on the caller's reference after the builder returns.
 */
#include "Mirvak/review/DeepLinkCopyItems.h"

namespace mirvak {

std::vector<MenuEntry> DeepLinkCopyItems::entries(const ReviewDeepLinkAction& action, std::optional<double> offset,
                                                  const std::string& linkTitle, const std::string& markdownTitle) {
    return {
        MenuEntry::item("copyLink", linkTitle, true, [action, offset] { action.copyLink(offset); }),
        MenuEntry::item("copyMarkdownLink", markdownTitle, true, [action, offset] { action.copyMarkdownLink(offset); }),
    };
}

// The double becomes an engaged optional, so an offset of 0 is still passed on as a time.
std::vector<MenuEntry> DeepLinkCopyItems::momentLinkMenu(const ReviewDeepLinkAction& action, double offset) {
    return entries(action, offset, "Copy link", "Copy Markdown link");
}

std::vector<MenuEntry> DeepLinkCopyItems::passageLinkItems(const ReviewDeepLinkAction& action, double offset) {
    return entries(action, offset, "Copy link to passage", "Copy Markdown link to passage");
}

std::vector<MenuEntry> DeepLinkCopyItems::reviewLinkMenu(const ReviewDeepLinkAction& action) {
    return {
        MenuEntry::item("copyLinkToCurrentTime", "Copy Link to Current Time", true,
                        [action] { action.copyLink(action.now()); }),
        MenuEntry::item("copyMarkdownLinkToCurrentTime", "Copy Markdown Link to Current Time", true,
                        [action] { action.copyMarkdownLink(action.now()); }),
        MenuEntry::separator("divider"),
        MenuEntry::item("copyLinkToMeeting", "Copy Link to Meeting", true,
                        [action] { action.copyLink(std::nullopt); }),
    };
}

} // namespace mirvak
