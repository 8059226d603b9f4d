#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/JsonDecoder.h"

namespace mirvak {

// The meeting services the system recognises, stored as the raw text. A
// provider is identified by its raw text (`toString`).
enum class MeetingProvider {
    meet,
    zoom,
    teams,
};

// Every provider, in this order; also the providers detection acts on by
// default.
inline constexpr std::array<MeetingProvider, 3> allMeetingProviders{
    MeetingProvider::meet, MeetingProvider::zoom, MeetingProvider::teams};

// The raw text: "meet", "zoom", "teams".
std::string_view toString(MeetingProvider provider);
// The provider whose raw text equals the text exactly; nothing otherwise.
std::optional<MeetingProvider> parseMeetingProvider(std::string_view raw);
// The name users see: "Google Meet", "Zoom", "Microsoft Teams".
std::string_view name(MeetingProvider provider);

void to_json(nlohmann::json& json, MeetingProvider provider);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<MeetingProvider> {
    static MeetingProvider decode(const nlohmann::json& value);
};

} // namespace mirvak
