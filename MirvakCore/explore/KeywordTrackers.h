#pragma once

#include "MirvakCore/explore/ExploreTrackerReport.h"
#include "MirvakCore/platform/Date.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ExploreCorpus;
class KeywordVocabulary;
class ZonedCalendar;

// Keyword trackers over the Explore corpus: the rules of their terms, the
// report of one tracker and the terms suggested while one is edited. Pure
// functions; any thread may call them.
namespace KeywordTrackers {

// The most trackers a user keeps, and the most words of one tracker.
inline constexpr std::int64_t maximumTrackers = 24;
inline constexpr std::int64_t maximumTerms = 12;

// `text` compared without case, diacritics or character width: Café, CAFE
// and ｃａｆｅ fold to the same text.
std::string fold(std::string_view text);

// The folded forms of a word or phrase list written in the source, in its
// order; and as a set (`WordSet` of ExploreLanguage, or a hash set).
template <std::size_t N>
std::vector<std::string> foldedList(const std::array<std::string_view, N>& literal) {
    std::vector<std::string> result;
    result.reserve(N);
    for (std::string_view entry : literal) {
        result.push_back(fold(entry));
    }
    return result;
}

template <class Set, std::size_t N>
Set foldedSet(const std::array<std::string_view, N>& literal) {
    Set result;
    for (std::string_view entry : literal) {
        result.insert(fold(entry));
    }
    return result;
}

// Whether the folded `term` occurs in the folded `text` as a whole word or
// phrase: an occurrence counts when the characters right before and after
// it (where there are any) are not letters; digits, spaces, punctuation,
// hyphens and apostrophes are not letters. Occurrences are tried left to
// right and never overlap. An empty term matches nothing.
bool containsWholeWord(std::string_view text, std::string_view term);

// The terms a tracker keeps of `terms`: each trimmed of white space and
// line breaks; empty ones and ones longer than 60 characters dropped (not
// shortened); a term whose folded form came earlier dropped; at most the
// first 12 that remain, as the user wrote them.
std::vector<std::string> normalized(const std::vector<std::string>& terms);

// Where `tracker` is mentioned in `corpus`: every utterance naming one of
// its terms (folded and trimmed; terms that trim to nothing are left out)
// as a whole word becomes one moment of its meeting. `weekly` has `weeks`
// entries (none for 0 or less), the last one for the calendar week holding
// `now`; a meeting in a later week, or `weeks` or more weeks back, is in
// `meetings` only. Related terms are the meetings' feature terms found in
// utterances with a mention, scored by inverse document frequency; keys
// sharing a word with the tracker's terms are left out.
//
// Reads the folded texts prepared with each meeting (folding the texts of a
// meeting put together field by field), and examines the utterances only
// of meetings whose joined text holds some term.
ExploreTrackerReport report(const ExploreTracker& tracker, const ExploreCorpus& corpus, Date now,
                            const ZonedCalendar& calendar, std::int64_t weeks);
// The reports of several trackers, in order, each equal to its `report`:
// one walk over the corpus serves them all, so that each meeting's texts
// are joined and its week found once rather than once per tracker.
std::vector<ExploreTrackerReport> reports(const std::vector<ExploreTracker>& trackers, const ExploreCorpus& corpus,
                                          Date now, const ZonedCalendar& calendar, std::int64_t weeks);

// Up to `limit` words of the corpus extending `seed` (plural or derived
// forms), most frequent first, equal counts by word: the folded words that
// begin with the seed's stem (its first max(L − 2, 4) characters, L being
// its folded length), differ from the folded seed, are not among the folded
// `excluding`, and have at most L + 4 characters. None for a seed shorter
// than 4 characters or holding a space.
std::vector<ExploreTrackerReport::TermCount> suggestions(std::string_view seed, const ExploreCorpus& corpus,
                                                         const std::vector<std::string>& excluding,
                                                         std::int64_t limit);
// The same over a vocabulary built once for the corpus, as an editor asks
// again on every key stroke.
std::vector<ExploreTrackerReport::TermCount> suggestions(std::string_view seed, const KeywordVocabulary& vocabulary,
                                                         const std::vector<std::string>& excluding,
                                                         std::int64_t limit);

} // namespace KeywordTrackers

} // namespace mirvak
