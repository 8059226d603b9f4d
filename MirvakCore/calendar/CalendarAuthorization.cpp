/*
 * Maps the access states to their raw texts and back; parsing compares against the output of
 * toString, so the texts are written down once.
 */
#include "MirvakCore/calendar/CalendarAuthorization.h"

namespace mirvak {

std::string_view toString(CalendarAuthorization authorization) {
    switch (authorization) {
    case CalendarAuthorization::notDetermined: return "notDetermined";
    case CalendarAuthorization::authorized: return "authorized";
    case CalendarAuthorization::denied: return "denied";
    case CalendarAuthorization::restricted: return "restricted";
    case CalendarAuthorization::reconnect: return "reconnect";
    }
    // Reached only by a value outside the enumeration, since each case returns above.
    return "notDetermined";
}

std::optional<CalendarAuthorization> parseCalendarAuthorization(std::string_view raw) {
    // A new state must also join this array, or its text will not parse.
    for (CalendarAuthorization authorization : allCalendarAuthorizations) {
        if (toString(authorization) == raw) {
            return authorization;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
