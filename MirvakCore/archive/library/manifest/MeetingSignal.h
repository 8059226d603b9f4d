#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/Json.h"

namespace mirvak {

// Where the user stands in a meeting, as one observation reports it.
enum class MeetingSignal {
    candidate,    // meeting page or window present, attendance not confirmed
    joined,       // in-call controls confirm the user is in the call
    reconnecting, // the call reports that it is reconnecting
    left,         // the user left, the meeting ended or its application quit
    absent,       // the meeting window or tab is no longer seen
    unavailable,  // the source cannot tell at the moment
};

inline constexpr std::array<MeetingSignal, 6> allMeetingSignals{
    MeetingSignal::candidate, MeetingSignal::joined, MeetingSignal::reconnecting, MeetingSignal::left, MeetingSignal::absent, MeetingSignal::unavailable};

// The raw text, equal to the case's name.
std::string_view toString(MeetingSignal value);
// The case whose raw text equals the text exactly (case-sensitive); nothing
// otherwise.
std::optional<MeetingSignal> parseMeetingSignal(std::string_view raw);

void to_json(nlohmann::json& json, MeetingSignal value);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<MeetingSignal> {
    static MeetingSignal decode(const nlohmann::json& value);
};

} // namespace mirvak
