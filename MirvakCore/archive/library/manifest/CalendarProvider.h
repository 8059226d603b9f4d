#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/JsonDecoder.h"

namespace mirvak {

// Which kind of calendar an event comes from, stored as the raw text.
enum class CalendarProvider {
    apple,   // the calendars on this machine
    google,
    outlook, // a Microsoft account
};

inline constexpr std::array<CalendarProvider, 3> allCalendarProviders{
    CalendarProvider::apple, CalendarProvider::google, CalendarProvider::outlook};

std::string_view toString(CalendarProvider provider);
std::optional<CalendarProvider> parseCalendarProvider(std::string_view raw);

void to_json(nlohmann::json& json, CalendarProvider provider);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<CalendarProvider> {
    static CalendarProvider decode(const nlohmann::json& value);
};

} // namespace mirvak
