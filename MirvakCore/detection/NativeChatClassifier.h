#pragma once

#include "MirvakCore/detection/NativeChatObservation.h"
#include "MirvakCore/detection/NativeChatRow.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Recognises the chat list of a native meeting window and turns its rows
// into messages. Pure; English, Portuguese and Spanish chat vocabulary with
// some French and German recipient words.
struct NativeChatClassifier {
    // The roles that can hold a chat list: "AXList", "AXTable",
    // "AXOutline", "AXScrollArea", "AXGroup".
    static const std::set<std::string, std::less<>>& containerRoles();

    // The container role an AT-SPI role name stands for
    // (AccessibilityRoles) when it is one of `containerRoles`: "list" and
    // "list box" a list, "table" and "tree table" a table, "tree" an
    // outline, "scroll pane" a scroll area, "panel", "filler", "grouping"
    // and "section" a group; nothing for any other role.
    static std::optional<std::string> containerRole(std::string_view atspiRoleName);

    // A container role whose label (else its identifier, "_" and "-" read
    // as spaces) holds a chat word and no composer word; texts over 120
    // characters are not looked at.
    static bool isChatContainer(std::string_view role, std::string_view identifier, std::string_view label);

    // At most one message per row, in row order. Time stamps ("10:42 AM",
    // "Yesterday 9:15", "Today" alone) and recipient lines ("to Everyone
    // (Privately):") are dropped; a sender header ("From Rita to
    // Everyone:", "Rita to everyone") or a short first line of a several-line
    // row names the author, who stays current for later rows. The key is
    // the row's identifier when it is unique in this call (and at most 180
    // characters), else the time stamp, "#" and how many earlier rows of
    // the call had the same time stamp, author and text.
    static std::vector<NativeChatObservation> messages(const std::vector<NativeChatRow>& rows);
};

} // namespace mirvak
