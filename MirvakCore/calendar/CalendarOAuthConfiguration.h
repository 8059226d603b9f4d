#pragma once

#include "MirvakCore/archive/library/manifest/CalendarProvider.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The OAuth client the user registered for a calendar provider.
struct CalendarOAuthConfiguration {
    CalendarProvider provider = CalendarProvider::google;
    std::string clientID;
    std::optional<std::string> clientSecret;

    // False for the system calendar; otherwise whether the client id holds
    // more than white space.
    bool isConfigured() const;

    // Keys "provider", "clientID" required, "clientSecret" optional.
    static CalendarOAuthConfiguration fromJSON(const nlohmann::json& json);

    bool operator==(const CalendarOAuthConfiguration&) const = default;
};

// "clientSecret" left out when absent.
void to_json(nlohmann::json& json, const CalendarOAuthConfiguration& configuration);

} // namespace mirvak
