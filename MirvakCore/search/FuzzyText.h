#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// A candidate text prepared once for fuzzy matching: its folded units (one
// unit is one Unicode scalar after folding), the character each unit came
// from and each unit's word-boundary bonus.
//
// Folding, per user-perceived character: an ASCII character is one unit,
// A–Z lowered (CR LF counts as ASCII and gives 10). Any other character is
// width-folded, case-folded and stripped of diacritics, and what remains of
// U+0300–U+036F is dropped, so a character may give no unit or several.
//
// Boundary bonuses come from the class of each character's first scalar
// (number, uppercase, letter, separator, other): a word start gives 10, a
// case or letter/digit change 7, anything else 0; separators never get a
// bonus. A bonus sits on the character's first unit only.
struct FuzzyText {
    std::string original;
    std::vector<std::uint32_t> units;
    std::vector<std::int32_t> characterOffsets; // per unit: 0-based character index, non-decreasing
    std::vector<std::int16_t> boundaryBonus;    // per unit
    std::int64_t characterCount = 0;

    explicit FuzzyText(std::string text);

    // The folded units of every character of `text`, white space included,
    // as UTF-8: what palette vocabularies are compared against.
    static std::string folded(std::string_view text);

    friend bool operator==(const FuzzyText&, const FuzzyText&) = default;
};

namespace fuzzy {

enum class CharacterClass { number, uppercase, letter, separator, other };

// The first scalar of a character (U+FFFD for invalid UTF-8, 0 for none).
char32_t firstScalar(std::string_view character);
// The class of a character, from its first scalar.
CharacterClass characterClass(char32_t first);
// The units of one user-perceived character (a grapheme cluster's UTF-8).
void appendFoldedUnits(std::string_view character, std::vector<std::uint32_t>& units);
// Whether a character counts as white space (its first scalar does).
bool isWhitespaceCharacter(std::string_view character);

} // namespace fuzzy

} // namespace mirvak
