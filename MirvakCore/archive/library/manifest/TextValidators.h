#pragma once

#include <string_view>

namespace mirvak {

// Checks on free text that several stored documents share: transcript
// revisions, speaker names and identities, sentiment and summary documents.
// Both run over the Unicode scalars of UTF-8 text.

// True when any scalar is a control or format character (general categories
// Cc and Cf, the zero-width joiners included) or a line break (U+000A to
// U+000D, U+0085, U+2028, U+2029).
bool containsControlOrNewline(std::string_view text);

// True when any scalar is neither a letter, mark or number (general
// categories L, M, N) nor "-" nor "_". An empty text gives false: callers
// that need a non-empty identifier check that themselves.
bool containsNonIdentifierCharacter(std::string_view text);

} // namespace mirvak
