#include "MirvakCore/archive/library/manifest/CalendarProvider.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(CalendarProvider provider) {
    switch (provider) {
    case CalendarProvider::apple: return "apple";
    case CalendarProvider::google: return "google";
    case CalendarProvider::outlook: return "outlook";
    }
    return "apple";
}

std::optional<CalendarProvider> parseCalendarProvider(std::string_view raw) {
    for (CalendarProvider provider : allCalendarProviders) {
        if (toString(provider) == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, CalendarProvider provider) {
    json = std::string(toString(provider));
}

CalendarProvider json::Decoder<CalendarProvider>::decode(const nlohmann::json& value) {
    auto parsed = parseCalendarProvider(json::decode<std::string>(value));
    if (!parsed) {
        throw json::DecodingError("Unknown calendar provider \"" + value.get<std::string>() + "\".");
    }
    return *parsed;
}

} // namespace mirvak
