#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <utility>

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
    return std::move(attendee).bounded();
}

CalendarAttendee CalendarAttendee::bounded() && {
    if (name && name->size() > nameLimit) {
        name.reset();
    }
    return std::move(*this);
}

} // namespace mirvak
