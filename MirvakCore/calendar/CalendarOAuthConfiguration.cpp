/*
 * Tells whether a registered client can be used, which scopes it asks for and which endpoints
 * serve it, and converts it to and from JSON. The scope and endpoint methods answer with
 * Microsoft's values for whatever is not Google, so isConfigured, which refuses apple, has to be
 * checked before them.
 */
#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"

#include "MirvakCore/calendar/CalendarServiceHosts.h"
#include "MirvakCore/platform/GoogleEndpoints.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

Url fixedAddress(std::string_view text) {
    auto url = Url::parse(text);
    if (!url) {
        // The addresses are built from constants, so a failure here is a mistake in the program
        // and not a service error.
        throw std::logic_error("a fixed calendar service address does not parse");
    }
    return *url;
}

Url httpsAddress(std::string_view host, std::string_view path) {
    return fixedAddress("https://" + std::string(host) + std::string(path));
}

} // namespace

bool CalendarOAuthConfiguration::isConfigured() const {
    // Trimming serves this test only: an id of three spaces counts as missing, while " abc "
    // passes and keeps its spaces.
    return provider != CalendarProvider::apple && !text::trimmed(clientID).empty();
}

std::string CalendarOAuthConfiguration::scopes() const {
    if (provider == CalendarProvider::google) {
        const std::string prefix = "https://" + std::string(google::apiHost);
        // OAuth separates scopes by a space, which is percent-encoded when the query is built.
        return prefix + "/auth/calendar.events.readonly " + prefix + "/auth/calendar.calendarlist.readonly";
    }
    return std::string(microsoftScopes);
}

Url CalendarOAuthConfiguration::authorizationEndpoint() const {
    if (provider == CalendarProvider::google) {
        return fixedAddress(google::authorizationEndpoint);
    }
    return httpsAddress(CalendarServiceHosts::microsoftIdentity, "/common/oauth2/v2.0/authorize");
}

Url CalendarOAuthConfiguration::tokenEndpoint() const {
    if (provider == CalendarProvider::google) {
        return fixedAddress(google::tokenEndpoint);
    }
    return httpsAddress(CalendarServiceHosts::microsoftIdentity, "/common/oauth2/v2.0/token");
}

CalendarOAuthConfiguration CalendarOAuthConfiguration::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CalendarOAuthConfiguration configuration;
    configuration.provider = json::required<CalendarProvider>(json, "provider");
    // A blank id is not tested for here; isConfigured does that.
    configuration.clientID = json::required<std::string>(json, "clientID");
    configuration.clientSecret = json::optional<std::string>(json, "clientSecret");
    return configuration;
}

void to_json(nlohmann::json& json, const CalendarOAuthConfiguration& configuration) {
    // Starting from an empty object drops whatever the target held before.
    json = nlohmann::json::object();
    json["provider"] = configuration.provider;
    json["clientID"] = configuration.clientID;
    json::setOptional(json, "clientSecret", configuration.clientSecret);
}

} // namespace mirvak
