#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvak::semantic {

// The first `count` user-perceived characters (extended grapheme clusters)
// of `text`, as UTF-8. Models see only such a bounded prefix.
std::string leadingCharacters(std::string_view text, std::int32_t count);

} // namespace mirvak::semantic
