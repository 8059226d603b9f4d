/*
 * Converts meeting providers to and from their raw text. Parsing runs toString over the list of
 * all providers, so the spellings stand in one place, and the JSON functions build on these two.
 */
#include "MirvakCore/archive/library/MeetingProvider.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(MeetingProvider provider) {
    switch (provider) {
    case MeetingProvider::meet: return "meet";
    case MeetingProvider::zoom: return "zoom";
    case MeetingProvider::teams: return "teams";
    }
    // Reached only by a value outside the enumerators.
    return "meet";
}

std::optional<MeetingProvider> parseMeetingProvider(std::string_view raw) {
    // A provider missing from this list could be written but not read back.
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
    auto parsed = parseMeetingProvider(json::decode<std::string>(value));
    if (!parsed) {
        // Reading the text again works here because the decoding above already accepted the value
        // as a string.
        throw json::DecodingError("Unknown meeting provider \"" + value.get<std::string>() + "\".");
    }
    return *parsed;
}

} // namespace mirvak
