#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <unicode/umachine.h>

namespace mirvak {

// The character rules the cue-phrase boards (decisions, questions) read a
// sentence with. Cheaper than the grapheme clusters of ExploreLanguage: a
// character is a code point with the combining marks that follow it, and
// its first code point decides its class. Pure functions; any thread may
// call them.
namespace ExploreCharacters {

// One character of a UTF-8 text: its bytes [begin, end) and its first code
// point (negative for an ill-formed sequence, which is then a character of
// its own and neither a letter nor white space).
struct Character {
    std::size_t begin = 0;
    std::size_t end = 0;
    UChar32 first = 0;
};

// The characters of `text` in order. A mark at the very start of the text
// has nothing to join and is a character of its own.
std::vector<Character> of(std::string_view text);

// A code point with the Alphabetic property; one with White_Space.
bool isLetter(UChar32 c);
bool isWhiteSpace(UChar32 c);

// How many runs of characters that are not white space `characters` holds.
std::size_t pieceCount(const std::vector<Character>& characters);
// pieceCount(of(text)), without making the characters where `text` is
// ASCII.
std::size_t pieceCount(std::string_view text);

// Whether `text`, whose characters are `characters`, ends in "?" once the
// white space at its end is passed over; a line break is not passed over,
// so "Why?\n" does not end in "?".
bool endsWithQuestionMark(std::string_view text, const std::vector<Character>& characters);
// endsWithQuestionMark(text, of(text)), likewise.
bool endsWithQuestionMark(std::string_view text);

// The runs of letters and "'" of `text`, in order, as views into it.
std::vector<std::string_view> letterRuns(std::string_view text);

} // namespace ExploreCharacters

} // namespace mirvak
