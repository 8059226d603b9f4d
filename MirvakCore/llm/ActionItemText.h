#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

#include <vector>

namespace mirvak {

// One sentence of an utterance and where it starts: the UTF-16 index of its
// first unit divided by the UTF-16 length of the utterance (1 when empty).
struct ActionItemSentence {
    std::string text;
    double fraction = 0;
    friend bool operator==(const ActionItemSentence&, const ActionItemSentence&) = default;
};

// The text rules of action items, English and Portuguese: how utterances
// split into sentences, how a sentence is cleaned, whether it is a
// candidate, its match key and the stable "x-" identifier. The live
// documents of a running call use the same rules. Every function is pure
// apart from filling the shared `RegexCache`, never fails and may run on
// any thread.
//
// Patterns are matched against folded text (lower case, no accents, no
// width forms), which is why the Portuguese ones are written without
// accents.
struct ActionItemText {
    ActionItemText() = delete;

    // Curly single quotes (U+2019, then U+2018) become "'", then case,
    // diacritics and character width are folded.
    static std::string folded(std::string_view text);
    static icu::UnicodeString foldedUnicode(std::string_view text);

    // The sentences of an utterance, in text order, split by ICU's sentence
    // rules of the fixed locale "en_US_POSIX" (never the user's: identifiers
    // depend on the split). Trailing white space is not part of a sentence.
    // A text in which no sentence is recognised gives one entry with
    // fraction 0; an empty text gives none.
    static std::vector<ActionItemSentence> sentences(std::string_view utterance);

    // White space collapsed, leading filler words removed (unless they are
    // the whole sentence), punctuation trimmed at both ends, trailing
    // ellipses removed, the first letter upper-cased, and at most 280
    // characters kept, cut back to a space, plus "…".
    static std::string cleanedSentence(std::string_view sentence);

    // Whether one of the patterns finds a match in `text`.
    static bool matchesAny(std::span<const std::string_view> patterns, const icu::UnicodeString& text);
    // `text` with every match of every pattern (in list order) replaced by
    // a space, then white space collapsed to single spaces.
    static icu::UnicodeString removingMatches(std::span<const std::string_view> patterns,
                                              const icu::UnicodeString& text);

    // The cleaned sentence when it is an action-item candidate.
    static std::optional<std::string> candidate(std::string_view sentence);
    // The text `candidate` searches with the pattern lists: `cleaned`
    // folded, and "let us" as two whole words read as "let's". The
    // on-device recogniser writes the contraction out, and the rules are
    // written for one spelling, so that both read alike in every rule.
    static icu::UnicodeString searchedText(std::string_view cleaned);

    // The anchors `candidate` checks before it searches with `pattern`, one
    // of the lists below: "|"-separated lower-case ASCII pieces of which
    // every match holds one; empty for a pattern searched always (or not
    // of the lists).
    static std::string_view anchors(std::string_view pattern);
    // Whether `anchors` leave room for a match in `text`: always when the
    // anchors are empty or the text holds anything but ASCII; otherwise
    // when the text, lower-cased, contains one of them.
    static bool mayMatch(std::string_view anchors, const icu::UnicodeString& text);

    // Lower-case words of letters, marks and digits joined by single
    // spaces: "Don’t forget: CAFÉ!" becomes "don t forget cafe".
    static std::string normalizedForMatching(std::string_view text);
    // A `normalizedForMatching` key as keys are compared: "let us" as two
    // whole words reads as "let's" ("let s"). The on-device recogniser
    // writes the contraction out, so one sentence heard by two tracks may
    // come in both spellings. Keys are stored as they were made; only
    // comparisons read them so.
    static std::string comparedKey(std::string_view key);

    // "x-" and the first 12 bytes of the SHA-256 of the UTF-8 text in
    // lower-case hexadecimal: always 26 characters.
    static std::string extractedItemIdentifier(std::string_view text);

    // Number of words: maximal runs of characters that are not white space.
    static std::size_t wordCount(std::string_view text);

    // The pattern lists, in the order they are tried.
    static const std::string_view fillerPattern;
    static std::span<const std::string_view> refusalPatterns();
    static std::span<const std::string_view> nonCommitmentPatterns();
    static std::span<const std::string_view> commitmentPatterns();
    static std::span<const std::string_view> requestPatterns();
    static std::span<const std::string_view> imperativePatterns();
    static std::span<const std::string_view> taskWordPatterns();
    static std::span<const std::string_view> deadlinePatterns();
};

} // namespace mirvak
