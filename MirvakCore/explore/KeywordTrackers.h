#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The text rules keyword trackers share with their alerts.
namespace KeywordTrackers {

// `text` compared without case, diacritics or character width: Café, CAFE
// and ｃａｆｅ fold to the same text.
std::string fold(std::string_view text);

// Whether the folded `term` occurs in the folded `text` as a whole word or
// phrase: an occurrence counts when the characters right before and after
// it (where there are any) are not letters; digits, spaces, punctuation,
// hyphens and apostrophes are not letters. Occurrences are tried left to
// right and never overlap. An empty term matches nothing.
bool containsWholeWord(std::string_view text, std::string_view term);

} // namespace KeywordTrackers

} // namespace mirvak
