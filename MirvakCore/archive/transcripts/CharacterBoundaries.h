#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace mirvak {

// The byte offsets in UTF-8 text at which user-perceived characters
// (extended grapheme clusters, ICU's character break rules) begin, followed
// by the text's size: "e" + U+0301 + "x" gives 0, 3, 4. An empty text gives
// the single offset 0. Invalid bytes count as characters of their own, and
// offsets always refer to the text as given.
std::vector<std::size_t> characterBoundaries(std::string_view text);

} // namespace mirvak
