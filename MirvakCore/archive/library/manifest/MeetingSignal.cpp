/*
 * Maps meeting signals to their stored text and back, with `toString` as the one table that both
 * the JSON writer and the parser use.
 */
#include "MirvakCore/archive/library/manifest/MeetingSignal.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(MeetingSignal value) {
    switch (value) {
    case MeetingSignal::candidate: return "candidate";
    case MeetingSignal::joined: return "joined";
    case MeetingSignal::reconnecting: return "reconnecting";
    case MeetingSignal::left: return "left";
    case MeetingSignal::absent: return "absent";
    case MeetingSignal::unavailable: return "unavailable";
    }
    return "candidate";
}

std::optional<MeetingSignal> parseMeetingSignal(std::string_view raw) {
    // The search covers `allMeetingSignals` only, so a case missing from that array could be
    // written but not decoded.
    for (MeetingSignal value : allMeetingSignals) {
        if (toString(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, MeetingSignal value) {
    json = std::string(toString(value));
}

MeetingSignal json::Decoder<MeetingSignal>::decode(const nlohmann::json& value) {
    const auto raw = json::decode<std::string>(value);
    const auto parsed = parseMeetingSignal(raw);
    // "Joined" with a capital J ends here as much as an unrelated word does, since the comparison
    // is exact.
    if (!parsed) {
        throw json::DecodingError("Unknown meeting signal \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
