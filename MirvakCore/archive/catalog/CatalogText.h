#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvak {

// The first `count` user-perceived characters (extended grapheme clusters)
// of UTF-8 text; the whole text when it has no more than that. Stored
// failure details, search queries and live transcript texts are cut this
// way, so a cut never splits a character a user sees as one.
std::string prefixOfCharacters(std::string_view text, std::size_t count);

} // namespace mirvak
