#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

bool CalendarOAuthConfiguration::isConfigured() const {
    if (provider == CalendarProvider::apple) {
        return false;
    }
    return clientID.find_first_not_of(" \t\n\r\v\f") != std::string::npos;
}

CalendarOAuthConfiguration CalendarOAuthConfiguration::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CalendarOAuthConfiguration configuration;
    configuration.provider = json::required<CalendarProvider>(json, "provider");
    configuration.clientID = json::required<std::string>(json, "clientID");
    configuration.clientSecret = json::optional<std::string>(json, "clientSecret");
    return configuration;
}

void to_json(nlohmann::json& json, const CalendarOAuthConfiguration& configuration) {
    json = nlohmann::json::object();
    json["provider"] = configuration.provider;
    json["clientID"] = configuration.clientID;
    json::setOptional(json, "clientSecret", configuration.clientSecret);
}

} // namespace mirvak
