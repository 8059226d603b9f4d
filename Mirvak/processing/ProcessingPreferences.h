#pragma once

#include <string_view>

namespace mirvak {

class UserDefaults;

// The processing settings stored as JSON under "processing.preferences".
// Only the switch of automatic processing is read so far.
struct ProcessingPreferences {
    // Automatic processing of finished recordings; off by default.
    bool enabled = false;

    static constexpr std::string_view defaultsKey = "processing.preferences";
    // The stored settings, or the defaults when absent or unreadable.
    static ProcessingPreferences load(const UserDefaults& defaults);
};

} // namespace mirvak
