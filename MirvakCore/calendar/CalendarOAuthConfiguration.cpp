#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"

#include "MirvakCore/calendar/CalendarServiceHosts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

Url httpsAddress(std::string_view host, std::string_view path) {
    auto url = Url::parse("https://" + std::string(host) + std::string(path));
    if (!url) {
        throw std::logic_error("a fixed calendar service address does not parse");
    }
    return *url;
}

} // namespace

bool CalendarOAuthConfiguration::isConfigured() const {
    return provider != CalendarProvider::apple && !text::trimmed(clientID).empty();
}

std::string CalendarOAuthConfiguration::scopes() const {
    if (provider == CalendarProvider::google) {
        const std::string prefix = "https://" + std::string(CalendarServiceHosts::googleAPIs);
        return prefix + "/auth/calendar.events.readonly " + prefix + "/auth/calendar.calendarlist.readonly";
    }
    return std::string(microsoftScopes);
}

Url CalendarOAuthConfiguration::authorizationEndpoint() const {
    if (provider == CalendarProvider::google) {
        return httpsAddress(CalendarServiceHosts::googleAuthorization, "/o/oauth2/v2/auth");
    }
    return httpsAddress(CalendarServiceHosts::microsoftIdentity, "/common/oauth2/v2.0/authorize");
}

Url CalendarOAuthConfiguration::tokenEndpoint() const {
    if (provider == CalendarProvider::google) {
        return httpsAddress(CalendarServiceHosts::googleToken, "/token");
    }
    return httpsAddress(CalendarServiceHosts::microsoftIdentity, "/common/oauth2/v2.0/token");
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
