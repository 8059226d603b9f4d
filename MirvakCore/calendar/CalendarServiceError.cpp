/*
 * Builds the calendar errors and their messages. Both public ways in end at the private
 * constructor, which derives the text from kind and status, so message and kind cannot drift
 * apart.
 */
#include "MirvakCore/calendar/CalendarServiceError.h"

namespace mirvak {

CalendarServiceError CalendarServiceError::http(std::int64_t status) {
    return CalendarServiceError(Kind::http, status);
}

// A bare `http` kind gets status 0, so an `http` error has a status whichever way it is made;
// `CalendarServiceError(Kind::http)` equals `http(0)`.
CalendarServiceError::CalendarServiceError(Kind kind)
    : CalendarServiceError(kind, kind == Kind::http ? std::optional<std::int64_t>(0) : std::nullopt) {}

CalendarServiceError::CalendarServiceError(Kind kind, std::optional<std::int64_t> status)
    : Error(text(kind, status)), kind_(kind), status_(status) {}

std::string CalendarServiceError::text(Kind kind, const std::optional<std::int64_t>& status) {
    switch (kind) {
    case Kind::http:
        return "Calendar request failed (HTTP " + std::to_string(status.value_or(0)) +
               "). Cached events remain available.";
    case Kind::configuration:
        return "Register an OAuth desktop application and configure its client ID before connecting.";
    case Kind::reconnect: return "Calendar access expired or was revoked. Reconnect this account.";
    case Kind::rateLimited:
        return "The calendar provider is busy. Cached events remain available; try refreshing later.";
    case Kind::invalidResponse: return "The calendar provider returned an invalid response.";
    case Kind::syncExpired: return "Calendar synchronization expired. Refresh to download events again.";
    case Kind::cancelled: return "Calendar connection was cancelled.";
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers that
    // check switches can report a new kind that has no text.
    return {};
}

} // namespace mirvak
