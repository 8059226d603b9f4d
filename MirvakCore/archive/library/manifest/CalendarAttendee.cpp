#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"

#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

void to_json(nlohmann::json& json, const CalendarAttendee& attendee) {
    json = nlohmann::json::object();
    json::setOptional(json, "name", attendee.name);
    json::setOptional(json, "email", attendee.email);
    json["isSelf"] = attendee.isSelf;
}

std::string CalendarAttendee::displayName() const {
    if (name) {
        return *name;
    }
    return email ? *email : std::string("Attendee");
}

CalendarAttendee CalendarAttendee::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CalendarAttendee attendee;
    attendee.name = json::optional<std::string>(json, "name");
    attendee.email = json::optional<std::string>(json, "email");
    attendee.isSelf = json::required<bool>(json, "isSelf");
    // Read bounded, as events are made: a manifest may predate the bound.
    boundAttendee(attendee);
    return attendee;
}

} // namespace mirvak
