#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// What the user asked the system to do during setup. Stored as the
// `requirements` field of the setup configuration.
struct SetupRequirements {
    bool nativeMeetings = true;
    bool browserMeetings = true;
    bool includeMicrophone = true;
    // Absent counts as true in every readiness rule.
    std::optional<bool> includeScreenCapture;

    static SetupRequirements fromJSON(const nlohmann::json& json);


    bool operator==(const SetupRequirements&) const = default;
};

// JSON form: the three booleans required, includeScreenCapture left out
// when absent.
void to_json(nlohmann::json& json, const SetupRequirements& requirements);

} // namespace mirvak
