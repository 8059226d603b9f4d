/*
 * Converts a match to raw text and back, also for JSON; reading searches the texts that toString
 * gives, so both directions share one table.
 */
#include "MirvakCore/calendar/MeetingBriefMatch.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(MeetingBriefMatch match) {
    switch (match) {
    case MeetingBriefMatch::email: return "email";
    case MeetingBriefMatch::calendarName: return "calendarName";
    case MeetingBriefMatch::speakerName: return "speakerName";
    case MeetingBriefMatch::speakerFirstName: return "speakerFirstName";
    }
    return "email";
}

std::optional<MeetingBriefMatch> parseMeetingBriefMatch(std::string_view raw) {
    // A case missing from this array could still be written but never read back. The comparison is
    // exact: "speakername" passes all four and gives nullopt.
    for (MeetingBriefMatch match : allMeetingBriefMatches) {
        if (toString(match) == raw) {
            return match;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, MeetingBriefMatch match) {
    json = std::string(toString(match));
}

MeetingBriefMatch json::Decoder<MeetingBriefMatch>::decode(const nlohmann::json& value) {
    const auto raw = json::decode<std::string>(value);
    const auto parsed = parseMeetingBriefMatch(raw);
    if (!parsed) {
        // Unknown text throws here, so it cannot pass for toString's fallback, "email".
        throw json::DecodingError("Unknown meeting brief match \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
