#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One invited person of a calendar event.
struct CalendarAttendee {
    std::optional<std::string> name;
    std::optional<std::string> email;
    bool isSelf = false; // the attendee is the user

    // The longest name in bytes an attendee keeps: anyone who can send an
    // invitation chooses the names in it, and no person's name is that
    // long. Attendees are bounded where they come in (`bounded`), as a
    // calendar event is made and as it is read, so that no reader of their
    // names meets a longer one.
    static constexpr std::size_t nameLimit = 512;

    // JSON form, bounded.
    static CalendarAttendee fromJSON(const nlohmann::json& json);

    // The attendee with a name longer than `nameLimit` bytes read as no
    // name.
    CalendarAttendee bounded() &&;

    // The name when there is one, even an empty one; else the e-mail
    // address; else "Attendee".
    std::string displayName() const;

    bool operator==(const CalendarAttendee&) const = default;
};

// JSON form: name and email left out when absent; isSelf required.
void to_json(nlohmann::json& json, const CalendarAttendee& attendee);

} // namespace mirvak
