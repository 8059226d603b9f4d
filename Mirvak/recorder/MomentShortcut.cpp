#include "Mirvak/recorder/MomentShortcut.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xf0) {
        return 4;
    }
    if (lead >= 0xe0) {
        return 3;
    }
    if (lead >= 0xc0) {
        return 2;
    }
    return 1;
}

} // namespace

bool MomentShortcut::isValid() const {
    if (key.size() != 1 || static_cast<unsigned char>(key[0]) <= 0x20 || static_cast<unsigned char>(key[0]) >= 0x7f) {
        return false;
    }
    return command || control || option;
}

std::string MomentShortcut::displayText() const {
    std::string text;
    if (command || control) {
        text += "Ctrl+";
    }
    if (option) {
        text += "Alt+";
    }
    if (shift) {
        text += "Shift+";
    }
    if (key.empty()) {
        return text + "M";
    }
    // Only the first character names the key; upper-casing an ASCII letter
    // is all a valid key needs, and other bytes pass unchanged.
    const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(key[0]));
    std::string first = key.substr(0, length);
    if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') {
        first[0] = static_cast<char>(first[0] - 'a' + 'A');
    }
    return text + first;
}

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
    if (const auto stored = defaults.data(defaultsKey)) {
        try {
            MomentShortcut shortcut = fromJSON(json::parse(*stored));
            if (shortcut.isValid()) {
                return shortcut;
            }
        } catch (const std::exception&) {
            // Unreadable: the default below.
        }
    }
    return {};
}

void to_json(nlohmann::json& json, const MomentShortcut& shortcut) {
    json = nlohmann::json::object();
    json["key"] = shortcut.key;
    json["command"] = shortcut.command;
    json["control"] = shortcut.control;
    json["option"] = shortcut.option;
    json["shift"] = shortcut.shift;
}

} // namespace mirvak
