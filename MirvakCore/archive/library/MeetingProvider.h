#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/JsonDecoder.h"

namespace mirvak {

// The meeting services the system recognises, stored as the raw text.
enum class MeetingProvider {
    meet,
    zoom,
    teams,
};

inline constexpr std::array<MeetingProvider, 3> allMeetingProviders{
    MeetingProvider::meet, MeetingProvider::zoom, MeetingProvider::teams};

std::string_view toString(MeetingProvider provider);
// The provider whose raw text equals the text exactly; nothing otherwise.
std::optional<MeetingProvider> parseMeetingProvider(std::string_view raw);

void to_json(nlohmann::json& json, MeetingProvider provider);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<MeetingProvider> {
    static MeetingProvider decode(const nlohmann::json& value);
};

} // namespace mirvak
