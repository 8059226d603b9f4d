#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text rules the surfaces share: cutting to a number of characters and
// flattening text to one line. Invalid UTF-8 counts as U+FFFD.
namespace mirvak::surfaces {

// The first `count` user-perceived characters of `text` (all of it when
// shorter).
std::string prefixCharacters(std::string_view text, std::int64_t count);

// `text` on one line: every control character (Cc, Cf) and every run of
// white space (line breaks included) becomes one space, with none at either
// end.
std::string normalizedText(std::string_view text);

} // namespace mirvak::surfaces
