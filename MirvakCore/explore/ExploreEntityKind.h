#pragma once

#include "MirvakCore/platform/JsonDecoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mirvak {

// What sort of named thing a transcript mentions. Stored and exchanged as
// its raw value.
enum class ExploreEntityKind : std::uint8_t {
    person,
    organization,
    place,
    acronym,
    term,
};

inline constexpr std::array<ExploreEntityKind, 5> allExploreEntityKinds{
    ExploreEntityKind::person, ExploreEntityKind::organization, ExploreEntityKind::place, ExploreEntityKind::acronym,
    ExploreEntityKind::term};

// "person", "organization", "place", "acronym", "term".
std::string_view toString(ExploreEntityKind kind);
// Exactly the five raw values; none for any other text.
std::optional<ExploreEntityKind> parseExploreEntityKind(std::string_view raw);
// "Person", "Organization", "Place", "Acronym", "Term".
std::string_view title(ExploreEntityKind kind);

void to_json(nlohmann::json& json, ExploreEntityKind kind);

// Reading: the raw value; any other value fails the decoding.
template <>
struct json::Decoder<ExploreEntityKind> {
    static ExploreEntityKind decode(const nlohmann::json& value);
};

} // namespace mirvak
