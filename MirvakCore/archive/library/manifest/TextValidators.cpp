/*
 * Scans text scalar by scalar and stops at the first one that breaks the rule.
 */
#include "MirvakCore/archive/library/manifest/TextValidators.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak {

bool containsControlOrNewline(std::string_view text) {
    for (char32_t scalar : text::codePoints(text)) {
        if (text::isControl(scalar) || text::isLineBreak(scalar)) {
            return true;
        }
    }
    return false;
}

bool containsNonIdentifierCharacter(std::string_view text) {
    for (char32_t scalar : text::codePoints(text)) {
        // Letters of any script pass, but spaces and other punctuation do not: "speaker_1" gives
        // false and "speaker 1" gives true.
        if (!text::isIdentifierCharacter(scalar) && scalar != U'-' && scalar != U'_') {
            return true;
        }
    }
    return false;
}

} // namespace mirvak
