#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The form in which summary quotes, weekdays, numbers, owners and deadlines
// are compared with transcript text: the full Unicode lowercase mapping
// (the same in every locale), then every run of white space (line breaks
// included) replaced by one space and none kept at either end. Punctuation,
// digits, accents and apostrophes stay as they are, so a quote that adds a
// comma or drops an accent does not match. Invalid UTF-8 counts as U+FFFD.
std::string summaryMatchingForm(std::string_view text);

// Whether `needle` occurs in `haystack`: the matching form of the haystack
// contains the matching form of the needle.
bool summaryTextOccurs(std::string_view needle, std::string_view haystack);

} // namespace mirvak
