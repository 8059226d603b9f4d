#pragma once

#include "MirvakCore/platform/JsonDecoder.h"

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// How a person of an event was recognised in an earlier meeting, strongest
// first; the order of the cases is their order.
enum class MeetingBriefMatch {
    email,            // the address is among the meeting's calendar attendees
    calendarName,     // a name of two or more words is among their names
    speakerName,      // such a name is among the meeting's speakers
    speakerFirstName, // only the first name matched the one speaker of it
};

inline constexpr std::array<MeetingBriefMatch, 4> allMeetingBriefMatches{
    MeetingBriefMatch::email, MeetingBriefMatch::calendarName, MeetingBriefMatch::speakerName,
    MeetingBriefMatch::speakerFirstName};

std::string_view toString(MeetingBriefMatch match);
std::optional<MeetingBriefMatch> parseMeetingBriefMatch(std::string_view raw);
// Only a first-name match is tentative.
inline bool isTentative(MeetingBriefMatch match) {
    return match == MeetingBriefMatch::speakerFirstName;
}

void to_json(nlohmann::json& json, MeetingBriefMatch match);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<MeetingBriefMatch> {
    static MeetingBriefMatch decode(const nlohmann::json& value);
};

} // namespace mirvak
