#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mirvak {

// The longest name in bytes an attendee keeps: anyone who can send an
// invitation chooses the names in it, and no person's name is that long.
// Attendees are bounded where they come in, as a calendar event is made
// (`CalendarEvent::make`) and as one is read (`CalendarAttendee::fromJSON`),
// so that no reader of their names meets a longer one.
inline constexpr std::size_t attendeeNameLimit = 512;

// Reads a name longer than `attendeeNameLimit` bytes as no name.
inline void boundAttendeeName(std::optional<std::string>& name) {
    if (name && name->size() > attendeeNameLimit) {
        name.reset();
    }
}

} // namespace mirvak
