#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// What sort of named thing a transcript mentions. Stored and exchanged as
// its raw value.
enum class ExploreEntityKind {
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

} // namespace mirvak
