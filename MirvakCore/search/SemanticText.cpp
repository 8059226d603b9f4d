/*
 * Cuts text at grapheme boundaries found by ICU, so an accent or joined emoji is not separated
 * from its base character.
 */
#include "MirvakCore/search/SemanticText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mirvak::semantic {

std::string leadingCharacters(std::string_view text, std::int32_t count) {
    if (count <= 0) {
        return {};
    }
    if (text.size() <= static_cast<std::size_t>(count)) {
        return std::string(text); // fewer bytes than the limit: fewer characters too
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::string result;
    if (U_FAILURE(status)) {
        // Without a break iterator the limit counts UTF-16 units instead, so this prefix can be
        // shorter and may end inside a cluster.
        unicode.tempSubString(0, count).toUTF8String(result);
        return result;
    }
    characters->setText(unicode);
    // `end` holds the last boundary reached, so text that runs out early is returned whole. For
    // "e", a combining accent and "x" with a count of 1, the first boundary is 2 and the accent
    // stays with its letter.
    std::int32_t end = characters->first();
    for (std::int32_t seen = 0; seen < count; ++seen) {
        const std::int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        end = next;
    }
    unicode.tempSubString(0, end).toUTF8String(result);
    return result;
}

} // namespace mirvak::semantic
