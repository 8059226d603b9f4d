#include "MirvakCore/archive/library/detection/NativeWindowStatus.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(NativeWindowStatus value) {
    switch (value) {
    case NativeWindowStatus::observed: return "observed";
    case NativeWindowStatus::absent: return "absent";
    case NativeWindowStatus::unavailable: return "unavailable";
    }
    return "observed";
}

std::optional<NativeWindowStatus> parseNativeWindowStatus(std::string_view raw) {
    for (NativeWindowStatus value : allNativeWindowStatuses) {
        if (toString(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, NativeWindowStatus value) {
    json = std::string(toString(value));
}

NativeWindowStatus json::Decoder<NativeWindowStatus>::decode(const nlohmann::json& value) {
    const auto raw = json::decode<std::string>(value);
    const auto parsed = parseNativeWindowStatus(raw);
    if (!parsed) {
        throw json::DecodingError("Unknown native window status \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
