#include "MirvakCore/archive/library/capture/MicrophoneCommand.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string MicrophoneCommand::line() const {
    // Written by hand: the worker protocol keeps "kind" first, and the JSON
    // library would sort the keys.
    std::string text = "{\"kind\":" + nlohmann::json(kind).dump();
    if (deviceID) {
        text += ",\"deviceID\":" + nlohmann::json(*deviceID).dump();
    }
    text += "}\n";
    return text;
}

MicrophoneCommand MicrophoneCommand::parse(std::string_view text) {
    const nlohmann::json value = json::parse(text);
    json::expectObject(value);
    MicrophoneCommand command;
    command.kind = json::required<std::string>(value, "kind");
    command.deviceID = json::optional<std::string>(value, "deviceID");
    return command;
}

} // namespace mirvak
