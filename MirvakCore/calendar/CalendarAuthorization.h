#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The access state of one calendar source. Not stored; the raw texts equal
// the case names.
enum class CalendarAuthorization {
    notDetermined,
    authorized,
    denied,
    restricted,
    reconnect, // a remote account must be signed in again
};

inline constexpr std::array<CalendarAuthorization, 5> allCalendarAuthorizations{
    CalendarAuthorization::notDetermined, CalendarAuthorization::authorized, CalendarAuthorization::denied,
    CalendarAuthorization::restricted, CalendarAuthorization::reconnect};

std::string_view toString(CalendarAuthorization authorization);
// The state whose raw text equals the text exactly; nothing otherwise.
std::optional<CalendarAuthorization> parseCalendarAuthorization(std::string_view raw);

} // namespace mirvak
