/*
 * Converts the setup requirements to and from JSON under the same four keys.
 */
#include "MirvakCore/archive/library/setup/SetupRequirements.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

void to_json(nlohmann::json& json, const SetupRequirements& requirements) {
    // Drops whatever the caller's value held, so an old includeScreenCapture cannot survive when
    // the field is absent.
    json = nlohmann::json::object();
    json["nativeMeetings"] = requirements.nativeMeetings;
    json["browserMeetings"] = requirements.browserMeetings;
    json["includeMicrophone"] = requirements.includeMicrophone;
    json::setOptional(json, "includeScreenCapture", requirements.includeScreenCapture);
}

SetupRequirements SetupRequirements::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    SetupRequirements requirements;
    // The struct's true defaults do not stand in for a missing key here.
    requirements.nativeMeetings = json::required<bool>(json, "nativeMeetings");
    requirements.browserMeetings = json::required<bool>(json, "browserMeetings");
    requirements.includeMicrophone = json::required<bool>(json, "includeMicrophone");
    // Kept apart from an explicit true, so saving again still leaves the key out.
    requirements.includeScreenCapture = json::optional<bool>(json, "includeScreenCapture");
    return requirements;
}

} // namespace mirvak
