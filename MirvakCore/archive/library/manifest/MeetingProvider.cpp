/*
 * Converts a meeting provider between its enum case, its stored text and the name users see.
 * Writing JSON goes through `toString`, and reading goes through `parseMeetingProvider`, which
 * compares against that same function, so the two directions cannot drift apart.
 */
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(MeetingProvider provider) {
    switch (provider) {
    case MeetingProvider::meet: return "meet";
    case MeetingProvider::zoom: return "zoom";
    case MeetingProvider::teams: return "teams";
    }
    // Reached only by a value outside the enum, for example one made by a cast; each listed case
    // returns above.
    return "meet";
}

std::string_view name(MeetingProvider provider) {
    switch (provider) {
    case MeetingProvider::meet: return "Google Meet";
    case MeetingProvider::zoom: return "Zoom";
    case MeetingProvider::teams: return "Microsoft Teams";
    }
    return "Google Meet";
}

std::optional<MeetingProvider> parseMeetingProvider(std::string_view raw) {
    // A new case must also join `allMeetingProviders`, or its text would be written but refused on
    // reading.
    for (MeetingProvider provider : allMeetingProviders) {
        if (toString(provider) == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, MeetingProvider provider) {
    json = std::string(toString(provider));
}

MeetingProvider json::Decoder<MeetingProvider>::decode(const nlohmann::json& value) {
    const auto raw = json::decode<std::string>(value);
    const auto parsed = parseMeetingProvider(raw);
    if (!parsed) {
        throw json::DecodingError("Unknown meeting provider \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
