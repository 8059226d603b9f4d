#include "Mirvak/recorder/MomentShortcut.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace mirvak {

bool MomentShortcut::isValid() const {
    if (key.size() != 1 || static_cast<unsigned char>(key[0]) <= 0x20 || static_cast<unsigned char>(key[0]) >= 0x7f) {
        return false;
    }
    return command || control || option;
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
