#pragma once

#include <optional>
#include <string>

namespace mirvak {

// One chat message recognised in a chat list.
struct NativeChatObservation {
    std::string key; // the same for the same message from scan to scan
    std::optional<std::string> author;
    std::string text; // lines joined by line feeds

    bool operator==(const NativeChatObservation&) const = default;
};

} // namespace mirvak
