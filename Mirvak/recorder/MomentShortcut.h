#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

class UserDefaults;

// The keyboard shortcut that marks a moment: a letter or digit and four
// modifier flags, stored as JSON under "moments.shortcut". The platform's
// Command is Super here, Option is Alt and Control is Ctrl.
struct MomentShortcut {
    std::string key = "m";
    bool command = false;
    bool control = true;
    bool option = false;
    bool shift = false;

    static constexpr std::string_view defaultsKey = "moments.shortcut";
    static constexpr const char* errorDomain = "Mirvak.Shortcut";
    // The error codes of `errorDomain`: a broken rule here; a key the
    // layout cannot type, a grab refused and no X display are the hot
    // key's.
    enum ErrorCode : int { brokenRule = 1, unavailableKey = 2, taken = 3, noDisplay = 4 };

    static constexpr const char* chooseKeyMessage = "Choose a letter or number with Super or Ctrl.";
    static constexpr const char* hideMessage =
        "This shortcut is used by the desktop to hide windows. Add another modifier or choose another key.";
    static constexpr const char* takenMessage =
        "This shortcut is already used by Mirvak or a standard editing command. Add another modifier or choose "
        "another key.";

    // "m" with Ctrl.
    static MomentShortcut defaultShortcut();
    // "a" to "z", then "0" to "9".
    static const std::vector<std::string>& allowedKeys();

    // None when the shortcut may be used, else why not. Ctrl with a key
    // every application uses (copy, paste, save …) is refused as well, since
    // a global grab of it would take that key from every application.
    std::optional<std::string> validationMessage() const;
    // Throws DomainError(errorDomain, brokenRule) with the message.
    void validate() const;
    // "Ctrl+Alt+Shift+Super+9": the set modifiers in that order, then the
    // key upper-cased.
    std::string displayText() const;
    // The X11 modifier mask: ControlMask, Mod1 (Alt), ShiftMask, Mod4
    // (Super).
    std::uint16_t x11Modifiers() const;

    static MomentShortcut fromJSON(const nlohmann::json& json);
    // The stored shortcut when it reads and is acceptable; the default
    // otherwise. Never writes, never throws.
    static MomentShortcut load(const UserDefaults& defaults);
    // Validates, then stores; nothing is written when either fails.
    void save(UserDefaults& defaults) const;

    bool operator==(const MomentShortcut&) const = default;
};

void to_json(nlohmann::json& json, const MomentShortcut& shortcut);

} // namespace mirvak
