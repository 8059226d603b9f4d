#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One invited person of a calendar event.
struct CalendarAttendee {
    std::optional<std::string> name;
    std::optional<std::string> email;
    bool isSelf = false; // the attendee is the user

    // A name or address longer than its bound (CalendarTextBounds.h) is
    // read as absent.
    static CalendarAttendee fromJSON(const nlohmann::json& json);

    // The name when there is one, even an empty one; else the e-mail
    // address; else "Attendee".
    std::string displayName() const;

    bool operator==(const CalendarAttendee&) const = default;
};

// JSON form: name and email left out when absent; isSelf required.
void to_json(nlohmann::json& json, const CalendarAttendee& attendee);

} // namespace mirvak
