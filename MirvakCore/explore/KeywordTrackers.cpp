#include "MirvakCore/explore/KeywordTrackers.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak::KeywordTrackers {
namespace {

// Combining marks belong to the character before them: the letter test
// looks at a character's base.
bool isMark(UChar32 c) {
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

bool letterBefore(std::string_view text, std::size_t position) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t index = static_cast<std::int32_t>(position);
    while (index > 0) {
        UChar32 c;
        U8_PREV(bytes, 0, index, c);
        if (c < 0) {
            return false;
        }
        if (!isMark(c)) {
            return u_isalpha(c) != 0;
        }
    }
    return false;
}

bool letterAfter(std::string_view text, std::size_t position) {
    if (position >= text.size()) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t index = static_cast<std::int32_t>(position);
    UChar32 c;
    U8_NEXT(bytes, index, static_cast<std::int32_t>(text.size()), c);
    return c >= 0 && u_isalpha(c) != 0;
}

} // namespace

std::string fold(std::string_view text) { return text::folded(text::widthFolded(text)); }

bool containsWholeWord(std::string_view text, std::string_view term) {
    if (term.empty()) {
        return false;
    }
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t found = text.find(term, from);
        if (found == std::string_view::npos) {
            return false;
        }
        const std::size_t end = found + term.size();
        if (!letterBefore(text, found) && !letterAfter(text, end)) {
            return true;
        }
        from = end;
    }
    return false;
}

} // namespace mirvak::KeywordTrackers
