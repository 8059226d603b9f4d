#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Text helpers the window and chat classifiers share. Patterns are ICU
// regular expressions compiled once per process (RegexCache) with
// case-insensitive matching; a pattern that must respect case turns it off
// with "(?-i)".
namespace detectionText {

// Full Unicode lower case (root locale).
std::string lowercased(std::string_view text);

// Whether `pattern` is found anywhere in `text`.
bool finds(std::string_view pattern, std::string_view text);

// The first match of `pattern` in `text`: element 0 the whole match,
// element i capture group i (absent when it took no part).
std::optional<std::vector<std::optional<std::string>>> firstMatch(std::string_view pattern, std::string_view text);

} // namespace detectionText

} // namespace mirvak
