/*
 * Converts a playback position to and from its JSON object; a position without a microphone is
 * written with no such key, and the offset goes first.
 */
#include "Mirvak/catalog/PlaybackPosition.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

PlaybackPosition PlaybackPosition::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    return {json::required<double>(value, "offset"), json::optional<std::string>(value, "microphoneID")};
}

nlohmann::ordered_json PlaybackPosition::toJSON() const {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["offset"] = offset;
    if (microphoneID) {
        value["microphoneID"] = *microphoneID;
    }
    return value;
}

} // namespace mirvak
