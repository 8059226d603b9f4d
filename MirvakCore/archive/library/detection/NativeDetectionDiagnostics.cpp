#include "MirvakCore/archive/library/detection/NativeDetectionDiagnostics.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

bool NativeDetectionDiagnostics::supportsExistingWindow() const {
    return windowStatus == NativeWindowStatus::observed && matchingWindowCount == 1 &&
           captureMappingChanged != true && !lobbyControl && !reconnecting && !ended;
}

bool NativeDetectionDiagnostics::hasSameState(const std::optional<NativeDetectionDiagnostics>& other) const {
    if (!other) {
        return false;
    }
    NativeDetectionDiagnostics comparable = *other;
    comparable.scanDurationMilliseconds = scanDurationMilliseconds;
    return comparable == *this;
}

NativeDetectionDiagnostics NativeDetectionDiagnostics::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    NativeDetectionDiagnostics diagnostics;
    diagnostics.windowStatus = json::required<NativeWindowStatus>(json, "windowStatus");
    diagnostics.matchingWindowCount = json::required<std::int64_t>(json, "matchingWindowCount");
    diagnostics.scanComplete = json::required<bool>(json, "scanComplete");
    diagnostics.visitedNodes = json::required<std::int64_t>(json, "visitedNodes");
    diagnostics.controlCount = json::required<std::int64_t>(json, "controlCount");
    diagnostics.leaveControl = json::required<bool>(json, "leaveControl");
    diagnostics.mediaControl = json::required<bool>(json, "mediaControl");
    diagnostics.lobbyControl = json::required<bool>(json, "lobbyControl");
    diagnostics.reconnecting = json::required<bool>(json, "reconnecting");
    diagnostics.ended = json::required<bool>(json, "ended");
    diagnostics.axErrorCodes = json::required<std::vector<std::int32_t>>(json, "axErrorCodes");
    diagnostics.scanDurationMilliseconds = json::required<double>(json, "scanDurationMilliseconds");
    diagnostics.captureMappingChanged = json::optional<bool>(json, "captureMappingChanged");
    return diagnostics;
}

void to_json(nlohmann::json& json, const NativeDetectionDiagnostics& diagnostics) {
    json = nlohmann::json::object();
    json["windowStatus"] = diagnostics.windowStatus;
    json["matchingWindowCount"] = diagnostics.matchingWindowCount;
    json["scanComplete"] = diagnostics.scanComplete;
    json["visitedNodes"] = diagnostics.visitedNodes;
    json["controlCount"] = diagnostics.controlCount;
    json["leaveControl"] = diagnostics.leaveControl;
    json["mediaControl"] = diagnostics.mediaControl;
    json["lobbyControl"] = diagnostics.lobbyControl;
    json["reconnecting"] = diagnostics.reconnecting;
    json["ended"] = diagnostics.ended;
    json["axErrorCodes"] = diagnostics.axErrorCodes;
    json["scanDurationMilliseconds"] = diagnostics.scanDurationMilliseconds;
    json::setOptional(json, "captureMappingChanged", diagnostics.captureMappingChanged);
}

} // namespace mirvak
