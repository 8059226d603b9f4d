#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

class UserDefaults;

// The keyboard shortcut that marks a moment, stored as JSON under
// "moments.shortcut".
struct MomentShortcut {
    std::string key = "m";
    bool command = false;
    bool control = true;
    bool option = false;
    bool shift = false;

    static constexpr std::string_view defaultsKey = "moments.shortcut";

    // One printable character and at least one of Command, Control or
    // Option, so that typing alone never marks a moment.
    bool isValid() const;
    // The key text the menus show for it on this desktop: "Ctrl+", "Alt+"
    // and "Shift+" for the modifiers held (Command and Control both give
    // Ctrl, Option gives Alt), then the key in upper case ("Ctrl+Shift+M").
    // An empty key reads as "m".
    std::string displayText() const;

    static MomentShortcut fromJSON(const nlohmann::json& json);
    // The stored shortcut when it reads and is valid; "m" with Control
    // otherwise.
    static MomentShortcut load(const UserDefaults& defaults);

    bool operator==(const MomentShortcut&) const = default;
};

void to_json(nlohmann::json& json, const MomentShortcut& shortcut);

} // namespace mirvak
