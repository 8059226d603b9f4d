#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The rule for a meeting title that a user typed, shared by the rename sheet,
// the review screen's title editor and the archive's rename.
struct MeetingTitle {
    // The title with white space trimmed from both ends. Throws
    // CatalogError::invalid when the trimmed title is empty, has more than
    // 300 user-perceived characters or 1,000 UTF-8 bytes, or when the text as
    // given holds a forbidden character (so a tab or line break at either
    // end makes the title invalid rather than being trimmed away).
    static std::string validated(std::string_view title);
};

// True when the text holds a control or format character other than the
// zero-width non-joiner and joiner (U+200C, U+200D, which joined emoji and
// some scripts need), or a line or paragraph separator.
bool titleContainsForbiddenCharacter(std::string_view text);

} // namespace mirvak
