/*
 * Turns a text into the parallel arrays that matching reads. The constructor walks the text by
 * user-perceived character, classifies each one by its first scalar, appends its folded units and
 * records offset and bonus for every unit added. The bonus depends on the class of the character
 * before, which is carried along the loop. FuzzyText::folded uses the same folding but returns
 * plain UTF-8.
 */
#include "MirvakCore/search/FuzzyText.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace mirvak {
namespace fuzzy {

char32_t firstScalar(std::string_view character) {
    if (character.empty()) {
        return 0;
    }
    const auto c = static_cast<unsigned char>(character.front());
    if (c < 0x80) {
        return c;
    }
    // A UTF-8 scalar takes at most 4 bytes, so a long cluster is not decoded whole. The cut may
    // split the next scalar, but only the first is used.
    const std::u32string scalars = text::codePoints(character.substr(0, std::min<std::size_t>(character.size(), 4)));
    return scalars.empty() ? 0xFFFD : scalars.front();
}

namespace {

bool isAsciiCharacter(std::string_view character) {
    if (character.size() == 1) {
        return static_cast<unsigned char>(character.front()) < 0x80;
    }
    return character == "\r\n";
}

// Expects a character that isAsciiCharacter accepted; the only one of two bytes is CR LF.
std::uint32_t asciiUnit(std::string_view character) {
    if (character.size() == 2) {
        return '\n';
    }
    const auto c = static_cast<unsigned char>(character.front());
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The category mask alone misses tab and line feed, which are controls (Cc), so white space is
// tested separately.
bool isSeparatorCategory(char32_t c) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_Z_MASK | U_GC_P_MASK | U_GC_S_MASK)) != 0 || text::isWhitespace(c);
}

} // namespace

CharacterClass characterClass(char32_t first) {
    const auto c = static_cast<UChar32>(first);
    if (first < 0x80) {
        if (first >= '0' && first <= '9') {
            return CharacterClass::number;
        }
        if (first >= 'A' && first <= 'Z') {
            return CharacterClass::uppercase;
        }
        if (first >= 'a' && first <= 'z') {
            return CharacterClass::letter;
        }
        return isSeparatorCategory(first) ? CharacterClass::separator : CharacterClass::other;
    }
    // Tested before letters because some scalars are both: the ideograph U+4E00 is alphabetic and
    // has a numeric value, and counts as a number here.
    if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
        return CharacterClass::number;
    }
    if (u_isupper(c)) {
        return CharacterClass::uppercase;
    }
    if (u_isalpha(c)) {
        return CharacterClass::letter;
    }
    if (isSeparatorCategory(first)) {
        return CharacterClass::separator;
    }
    return CharacterClass::other;
}

void appendFoldedUnits(std::string_view character, std::vector<std::uint32_t>& units) {
    if (isAsciiCharacter(character)) {
        units.push_back(asciiUnit(character));
        return;
    }
    const std::u32string scalars = text::codePoints(text::folded(text::widthFolded(character)));
    for (char32_t scalar : scalars) {
        // A character made up solely of such marks adds no unit, so callers must not assume one
        // unit per character.
        if (scalar >= 0x0300 && scalar <= 0x036F) {
            continue;
        }
        units.push_back(scalar);
    }
}

bool isWhitespaceCharacter(std::string_view character) {
    return text::isWhitespace(firstScalar(character));
}

} // namespace fuzzy

namespace {

// In "fooBar2" the f gets 10, the B and the 2 get 7 and the rest 0; in "URL" only the U scores.
// The separator test comes first, so a leading separator gets 0. The 10 and 7 are literals equal
// to wordStartBonus and camelCaseBonus, and changing those constants does not change them.
std::int16_t bonusOf(fuzzy::CharacterClass current, fuzzy::CharacterClass previous, std::int64_t index) {
    using C = fuzzy::CharacterClass;
    if (current == C::separator) {
        return 0;
    }
    if (index == 0 || previous == C::separator) {
        return 10;
    }
    switch (current) {
    case C::number:
        return previous == C::letter || previous == C::uppercase ? 7 : 0;
    case C::uppercase:
        return previous == C::letter || previous == C::number ? 7 : 0;
    case C::letter:
        return previous == C::number ? 7 : 0;
    case C::separator:
    case C::other:
        return 0;
    }
    return 0;
}

} // namespace

FuzzyText::FuzzyText(std::string text) : original(std::move(text)) {
    const auto boundaries = characterBoundaries(original);
    // Reads the member, because the parameter has been moved from.
    const std::string_view view = original;
    units.reserve(view.size());
    characterOffsets.reserve(view.size());
    boundaryBonus.reserve(view.size());
    auto previous = fuzzy::CharacterClass::separator;
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const std::string_view character = view.substr(boundaries[k], boundaries[k + 1] - boundaries[k]);
        const auto current = fuzzy::characterClass(fuzzy::firstScalar(character));
        const std::size_t firstUnit = units.size();
        fuzzy::appendFoldedUnits(character, units);
        // Keeps the three arrays equally long, as match indexes them with one position. "a-B"
        // gives offsets 0, 1, 2 and bonuses 10, 0, 10.
        for (std::size_t u = firstUnit; u < units.size(); ++u) {
            characterOffsets.push_back(static_cast<std::int32_t>(k));
            boundaryBonus.push_back(u == firstUnit ? bonusOf(current, previous, static_cast<std::int64_t>(k)) : 0);
        }
        // Updated even when the character gave no unit, so the next bonus follows the original
        // text.
        previous = current;
    }
    // Counts characters, including those without units, and so may differ from units.size().
    characterCount = static_cast<std::int64_t>(boundaries.size()) - 1;
}

std::string FuzzyText::folded(std::string_view text) {
    const auto boundaries = characterBoundaries(text);
    std::vector<std::uint32_t> units;
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        fuzzy::appendFoldedUnits(text.substr(boundaries[k], boundaries[k + 1] - boundaries[k]), units);
    }
    std::u32string scalars;
    scalars.reserve(units.size());
    for (std::uint32_t unit : units) {
        // Drops values that are no Unicode scalars (surrogates and anything above U+10FFFF), which
        // UTF-8 cannot encode.
        if (unit <= 0x10FFFF && !(unit >= 0xD800 && unit <= 0xDFFF)) {
            scalars.push_back(static_cast<char32_t>(unit));
        }
    }
    return text::utf8(scalars);
}

} // namespace mirvak
