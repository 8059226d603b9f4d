#pragma once

#include "MirvakCore/explore/ExploreFeatures.h"
#include "MirvakCore/explore/ExploreUtterance.h"
#include "MirvakCore/platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The text rules every Explore board shares, so that words, sentences and
// names are split and compared the same way everywhere, and the language
// features of a meeting. Pure functions; any thread may call them. The
// word lists are built once, on first use, and only read afterwards.
//
// To fold is KeywordTrackers::fold: case, diacritics and character width
// removed, no locale. A letter is a user-perceived character whose first
// code point is Alphabetic; a number one whose first code point has a
// Numeric_Type.
namespace ExploreLanguage {

using WordSet = std::set<std::string, std::less<>>;

// --- Text normalisation --------------------------------------------------

// The folded words of `text` in order, repeats kept: maximal runs of
// letters, numbers, "'" and "-" (the typographic apostrophe separates),
// folded, with "'" and "-" trimmed from both ends, keeping the pieces of
// more than one character.
std::vector<std::string> words(std::string_view text);
// The words of 3 or more characters that are no stop words.
WordSet contentWords(std::string_view text);
// The sentences of `text` (ICU sentence boundaries, root locale) trimmed of
// white space and line breaks, the empty ones dropped; when none is left,
// the whole text unchanged as the only element.
std::vector<std::string> sentences(std::string_view text);
// The byte ranges of `sentences(text)` in `text` (offsets into
// `text::sanitizedUtf8(text)`, which is `text` itself when it is valid);
// empty when the text holds no sentence (where `sentences` gives the whole
// text).
std::vector<text::ByteRange> sentenceSpans(std::string_view text);
// The Jaccard index: shared elements over all elements, 0 when both are
// empty.
double overlap(const WordSet& a, const WordSet& b);
// How many ids two ascending lists of word ids share: the intersection
// size behind the ledgers' indexed overlaps. Inline, as the ledgers call
// it in their innermost loops.
inline std::size_t sharedCount(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    std::size_t shared = 0;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    return shared;
}

// --- Characters ----------------------------------------------------------

bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
// A single code point with the Uppercase property, or a cased character
// that upper-casing leaves unchanged; likewise for lower case.
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
// The user-perceived characters of `text` (extended grapheme clusters).
std::vector<std::string_view> characters(std::string_view text);
// `text` lower-cased or upper-cased by the full case mappings of the root
// locale (no language's special rules).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// --- Word lists ----------------------------------------------------------

// Nouns of English, Portuguese and Italian that are never terms.
const WordSet& genericNouns();
// Fillers, interjections and chat words, folded.
const WordSet& fillers();
// Particles that may join two nouns into one term ("de", "of", …).
const WordSet& connectors();
// English and Portuguese weekday and month names, lower case, no accents.
const WordSet& calendarWords();
// Upper-case tokens that are never acronyms, matched as written.
const WordSet& acronymStopList();
// The names of places, folded: ICU's names of the countries and regions
// and of the cities that name time zones (Lisbon, New York, Nairobi …) in
// English, Portuguese, Italian and Spanish, of at most four words, without
// the islands named after holidays (Christmas, Easter) and names that are
// word-list words above. Built from the ICU data the program runs with.
const WordSet& placeNames();

// --- Checks of the feature extraction ------------------------------------

// Whether the byte offset `position` of `text` begins a sentence: the start
// of the text, or a position whose nearest earlier character, skipping
// white space, quotation marks, apostrophes and "(", is ".", "!", "?" or
// "…" (or that reaches the start of the text).
bool isSentenceInitial(std::string_view text, std::size_t position);
// Not empty, capitalised, 2 characters or more, and at least one piece
// (split at spaces, folded) that is neither a filler nor a stop word.
bool isPlausibleName(std::string_view surface);
// 2 to 6 upper-case letters or numbers, one letter at least, a plural "s"
// allowed after them, and not on the acronym stop list.
bool isAcronym(std::string_view surface);
// The surface without the plural "s" of an acronym ("API" of "APIs").
std::string acronymStem(std::string_view surface);
// Capitalised, 3 characters or more, some lower case after the first,
// only letters and "-", and folded neither a stop word, a filler, a
// generic noun nor a calendar word.
bool isCapitalizedTerm(std::string_view surface);
// A key of 3 characters or more, without apostrophes or numbers, and
// neither a stop word, a generic noun, a filler nor a calendar word.
bool isContentKey(std::string_view key);

// --- Features -------------------------------------------------------------

// The language (from the first 200 utterances, at most 6,000 characters),
// the noun terms and the named entities of the utterances, which must be
// in utterance order. `people` are the names of the people the meeting
// knows besides its speakers (its attendees). What a name the tagger reads
// as a person's is, is decided once from all its mentions in the meeting:
// where one mention puts an organisation ("works at Disney", "calling from
// Disney", "she's at Disney", and for a name the tagger knows only as a
// surname "joined Disney", "Disney's team", "Disney signed"), every
// mention is an organisation, unless it is a word of one of `people` or of
// a speaker's label, somebody addresses it ("thanks Disney"), or it is a
// place of the kept list. A personal name whose first word is written in
// capitals ("SAM Que", the casing's acronym of a misheard "thank you")
// is nobody unless it is such a word or addressed. The word taggers are lent from a pool for the call,
// one to a caller at a time, and go back to it afterwards, so that later
// calls find the words they have analysed.
ExploreFeatures features(const std::vector<ExploreUtterance>& utterances, const std::vector<std::string>& people = {});
// Frees the taggers no call is using but one of each language: for the
// end of a build, so that the dozens a build on many threads made do not
// outlive it, while the next build of a meeting or two still finds its
// analysers loaded and its words analysed.
void releaseSpareTaggers();

} // namespace ExploreLanguage

} // namespace mirvak
