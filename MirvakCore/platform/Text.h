#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Unicode text rules shared by validation, search and display code. All text
// is UTF-8 in std::string; every function here accepts invalid UTF-8 without
// failing (an invalid sequence counts as one U+FFFD replacement character).
namespace mirvak::text {

// --- Character classes (by Unicode general category, through ICU) ---------

// General categories Zs, Zl, Zp, plus U+0009..U+000D and U+0085.
bool isWhitespace(char32_t c);
// U+000A..U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c);
// General categories Cc and Cf.
bool isControl(char32_t c);
// The control characters an exported text drops: Cc and Cf apart from the
// tab and the two joiners (U+200C, U+200D) that emoji sequences and Persian
// or Indic words need to keep their form.
bool isRemovedControl(char32_t c);
// `text` with the control characters an exported text drops (above) left
// out.
std::string withoutRemovedControls(std::string_view text);
// General categories L, M and N (letters, marks, digits and other numbers).
bool isIdentifierCharacter(char32_t c);
// What an identifier may hold: an identifier character, "-" or "_".
bool isIdentifierCharacterOrSeparator(char32_t c);
// General category M (combining marks): characters that never start a
// user-perceived character of their own.
bool isNonBase(char32_t c);

// --- Decoding --------------------------------------------------------------

bool isValidUtf8(std::string_view text);
// Whether every byte of `text` is below 0x80.
bool isAscii(std::string_view text);
// The code points of `text`; each invalid byte sequence becomes U+FFFD.
std::u32string codePoints(std::string_view text);
// `text` with each invalid byte sequence replaced by U+FFFD.
std::string sanitizedUtf8(std::string_view text);
std::string utf8(std::u32string_view codePoints);

// --- Measuring and trimming --------------------------------------------------

// `text` without white space and line breaks at either end. Bytes that are
// not valid UTF-8 are never trimmed.
std::string trimmed(std::string_view text);
// `text` split at every white-space character (line breaks included), the
// empty pieces dropped and the rest joined with single spaces. Bytes that
// are not valid UTF-8 are kept as they are.
std::string collapsedWhitespace(std::string_view text);
// User-perceived characters: extended grapheme clusters (ICU character
// break iterator), so "e" + U+0301 and a family emoji each count once.
std::int64_t characterCount(std::string_view text);
// The first `count` user-perceived characters of `text` (all of it when it
// is shorter).
std::string firstCharacters(std::string_view text, std::int64_t count);
// Length in UTF-8 bytes.
std::int64_t byteCount(std::string_view text);
// Whether `text` is valid UTF-8 whose every code point is a user-perceived
// character of its own, a CR before an LF aside (the two are one): no code
// point of it is one the cluster rules join to a neighbour (a mark, a
// joiner, a prepended or spacing mark, a Hangul jamo or syllable, a
// regional indicator, a pictograph). ASCII always is; so is most text of
// alphabets and ideographs. Its characters then need no break iterator.
bool holdsOnlySingleCodePointCharacters(std::string_view text);

// --- Case- and diacritic-insensitive comparison ------------------------------
//
// Comparison uses an ICU collator at primary strength: only base letters
// count, so case ("A"/"a"), accents ("é"/"e") and other secondary or tertiary
// differences are ignored, and expansions follow the collation rules
// ("straße" equals "STRASSE", "Æ" equals "AE"). This is the locale-aware
// behaviour users expect from a search field; plain case folding cannot
// equate "ß" with "ss" in a search or ignore accents on its own.
//
// `locale` is an ICU locale id ("de", "sv_SE", "tr"); empty means the root
// collation, which suits text whose language is unknown. A locale can change
// the result: in Swedish "ö" is its own letter, not an accented "o".

bool equalsInsensitive(std::string_view a, std::string_view b, const std::string& locale = {});
// Whether `haystack` holds `needle` under the same comparison. An empty
// needle (or one that only holds ignorable characters) matches nothing.
bool containsInsensitive(std::string_view haystack, std::string_view needle, const std::string& locale = {});
// How much of a difference the comparison ignores: `primary` ignores case
// and accents (the searches above), `secondary` ignores case but keeps
// accents, so that "resume" does not find "Résumé".
enum class CompareStrength { primary, secondary };
bool containsInsensitive(std::string_view haystack, std::string_view needle, CompareStrength strength,
                         const std::string& locale = {});
// The user's locale for these comparisons: ICU's default locale, or the
// root collation when that is the POSIX locale (a C or unset LANG), which
// tailors collation to code points and would make searches case- and
// accent-sensitive.
std::string searchLocale();

// A match as byte offsets into the searched UTF-8 text.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The first match of `needle` in `haystack` that starts at or after byte
// offset `from`, by the same comparison. The match covers whole
// user-perceived characters of `haystack` where the collation allows it.
// Offsets always refer to `haystack` as given, invalid UTF-8 included.
std::optional<ByteRange> findInsensitive(std::string_view haystack, std::string_view needle,
                                         std::size_t from = 0, const std::string& locale = {});

// Whether `needle` occurs in each of many texts in turn, by the comparison
// of findInsensitive: one search object serves every text, so a long list
// of texts costs no setup per text. It borrows this thread's collator: use
// it on the thread that made it.
class InsensitiveMatcher {
public:
    InsensitiveMatcher(std::string_view needle, const std::string& locale = {});
    ~InsensitiveMatcher();
    InsensitiveMatcher(const InsensitiveMatcher&) = delete;
    InsensitiveMatcher& operator=(const InsensitiveMatcher&) = delete;

    // findInsensitive(haystack, needle, 0, locale).has_value().
    bool matches(std::string_view haystack);
    // findInsensitive(haystack, needle, 0, locale): the first match.
    std::optional<ByteRange> find(std::string_view haystack);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// --- Ordering for display ---------------------------------------------------

// The order a file browser lists names in: an ICU collator at secondary
// strength (case is ignored, accents are not) with numeric collation, so
// that runs of digits compare by value ("Meeting 2" before "Meeting 10").
// `locale` as above, except that empty means the process's default locale
// (from the environment), since this order is shown to the user; the C or
// POSIX locale gets the root order. Returns a
// negative number, 0 or a positive number as `a` sorts before, with or
// after `b`.
int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& locale = {});
// The key of `text` under the same order: comparing two keys bytewise
// (std::string's <) gives localizedStandardCompare's answer, so a list
// sorted many times keys each text once.
std::string localizedStandardSortKey(std::string_view text, const std::string& locale = {});

// `text` with case folded and diacritics (non-spacing marks after canonical
// decomposition) removed, in NFC: "Résumé" becomes "resume", "Straße"
// becomes "strasse" (full case folding). Independent of any locale, so it
// suits stored keys; it is coarser than the comparison above in some
// scripts, where non-spacing marks carry more than an accent.
std::string folded(std::string_view text);

// `text` in Unicode normalisation form C: two texts that differ only in how
// an accented letter is encoded (one code point or a letter and a combining
// mark) become the same bytes; case and accents stay as they are.
std::string nfc(std::string_view text);

// `text` with full-width and half-width forms (characters whose
// Decomposition_Type is wide or narrow) replaced by their ordinary forms
// through NFKC: "ＡＢＣ１" becomes "ABC1", half-width katakana become
// ordinary katakana. Every other character, compatibility forms such as
// ligatures and superscripts included, stays as it is.
std::string widthFolded(std::string_view text);

} // namespace mirvak::text
