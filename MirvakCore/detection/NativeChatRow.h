#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One entry of a native application's chat list: its accessibility
// identifier, when it has one, and its texts in reading order.
struct NativeChatRow {
    std::optional<std::string> identifier;
    std::vector<std::string> texts;

    bool operator==(const NativeChatRow&) const = default;
};

} // namespace mirvak
