/*
 * Checks, displays, converts and stores the shortcut that marks a moment. validationMessage()
 * holds the one rule set, and the two ways to storage apply it differently: save() goes through
 * validate() and throws, while load() quietly falls back to the default. fromJSON() and to_json()
 * are the two halves of the stored form.
 */
#include "Mirvak/recorder/MomentShortcut.h"

#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// The X11 core modifier masks (X.h): ShiftMask, ControlMask, Mod1Mask and
// Mod4Mask, which the desktops map to Alt and Super.
constexpr std::uint16_t shiftMask = 1 << 0;
constexpr std::uint16_t controlMask = 1 << 2;
constexpr std::uint16_t mod1Mask = 1 << 3;
constexpr std::uint16_t mod4Mask = 1 << 6;

// The size test makes an empty or longer key belong to no group, and guards the read of key[0].
bool among(const std::string& key, std::string_view keys) {
    return key.size() == 1 && keys.find(key[0]) != std::string_view::npos;
}

} // namespace

MomentShortcut MomentShortcut::defaultShortcut() {
    return MomentShortcut{};
}

const std::vector<std::string>& MomentShortcut::allowedKeys() {
    // A function-local static is built once, also when two threads ask.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const char key : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789")) {
            all.emplace_back(1, key);
        }
        return all;
    }();
    return keys;
}

std::optional<std::string> MomentShortcut::validationMessage() const {
    const std::vector<std::string>& keys = allowedKeys();
    // The allowed keys are lower case, so "M" is refused where "m" passes. Shift and Alt alone
    // don't count as enough: one of Super or Ctrl must be set.
    if (std::find(keys.begin(), keys.end(), key) == keys.end() || (!command && !control)) {
        return chooseKeyMessage;
    }
    // This branch returns in every case, so the Super rules below never apply once Ctrl is set:
    // Ctrl+Super+H passes. The default Ctrl+M passes too, as "m" is not in the list.
    if (control) {
        // Ctrl alone or with Shift would take the editing keys of every
        // application once grabbed globally; with Alt or Super it is free.
        if (!option && !command) {
            if (!shift && among(key, "acfnopqsvwxz")) {
                return takenMessage;
            }
            if (shift && among(key, "cvzr")) {
                return takenMessage;
            }
        }
        return std::nullopt;
    }
    // From here Super is set and Ctrl is not. "h" is tested before Alt, so Super+Alt+H is refused
    // although Super+Alt+C is accepted.
    if (!shift) {
        if (key == "h") {
            return hideMessage;
        }
        if (option) {
            return std::nullopt;
        }
        return among(key, "ackmnpqsvwxz") ? std::optional<std::string>(takenMessage) : std::nullopt;
    }
    if (option) {
        return std::nullopt;
    }
    // Shift frees most of the keys refused with Super alone: Super+Shift+C passes, Super+Shift+Z
    // does not.
    return among(key, "arz") ? std::optional<std::string>(takenMessage) : std::nullopt;
}

void MomentShortcut::validate() const {
    if (const std::optional<std::string> message = validationMessage()) {
        throw DomainError(errorDomain, brokenRule, *message);
    }
}

std::string MomentShortcut::displayText() const {
    std::string text;
    if (control) {
        text += "Ctrl+";
    }
    if (option) {
        text += "Alt+";
    }
    if (shift) {
        text += "Shift+";
    }
    if (command) {
        text += "Super+";
    }
    std::string upper = key;
    // Plain ASCII arithmetic, independent of the locale; digits pass through unchanged.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
    });
    return text + upper;
}

// Ctrl+Alt gives 4 | 8 = 12.
std::uint16_t MomentShortcut::x11Modifiers() const {
    std::uint16_t mask = 0;
    if (control) {
        mask |= controlMask;
    }
    if (option) {
        mask |= mod1Mask;
    }
    if (shift) {
        mask |= shiftMask;
    }
    if (command) {
        mask |= mod4Mask;
    }
    return mask;
}

// Checks the form only, not the shortcut rules; load() does that afterwards.
MomentShortcut MomentShortcut::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    MomentShortcut shortcut;
    shortcut.key = json::required<std::string>(json, "key");
    shortcut.command = json::required<bool>(json, "command");
    shortcut.control = json::required<bool>(json, "control");
    shortcut.option = json::required<bool>(json, "option");
    shortcut.shift = json::required<bool>(json, "shift");
    return shortcut;
}

MomentShortcut MomentShortcut::load(const UserDefaults& defaults) {
    try {
        if (const auto stored = defaults.data(defaultsKey)) {
            MomentShortcut shortcut = fromJSON(json::parse(*stored));
            // A shortcut that reads well but breaks a rule throws nothing; it falls out of the
            // block to the same default.
            if (!shortcut.validationMessage()) {
                return shortcut;
            }
        }
    } catch (const std::exception&) {
        // Unreadable: the default below, the stored data left as it is.
    }
    return defaultShortcut();
}

void MomentShortcut::save(UserDefaults& defaults) const {
    validate();
    // The conversion finds to_json() through the type's namespace, so that function must stay in
    // mirvak.
    defaults.setData(defaultsKey, json::compact(nlohmann::json(*this)));
}

void to_json(nlohmann::json& json, const MomentShortcut& shortcut) {
    json = nlohmann::json::object();
    // Keep these five names in step with fromJSON(), which asks for each of them.
    json["key"] = shortcut.key;
    json["command"] = shortcut.command;
    json["control"] = shortcut.control;
    json["option"] = shortcut.option;
    json["shift"] = shortcut.shift;
}

} // namespace mirvak
