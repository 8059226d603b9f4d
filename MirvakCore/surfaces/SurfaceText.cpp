/*
 * Cuts text by user-perceived characters and folds white space, for use by the other surfaces.
 * Cutting relies on ICU's root-locale character boundaries, so the result does not vary with the
 * user's language. Folding works on single code points and needs no ICU iterator here.
 */
#include "MirvakCore/surfaces/SurfaceText.h"

#include "MirvakCore/platform/Text.h"

#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace mirvak::surfaces {

std::string prefixCharacters(std::string_view text, std::int64_t count) {
    if (count <= 0) {
        return {};
    }
    const std::string valid = text::sanitizedUtf8(text);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(valid);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot create a character break iterator");
    }
    characters->setText(unicode);
    std::int32_t end = characters->first();
    // An `e` followed by a combining accent counts as one character, so the cut does not separate
    // them. Running out of boundaries early means the text is shorter than `count`, and it is
    // returned whole.
    for (std::int64_t taken = 0; taken < count; ++taken) {
        const std::int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            return valid;
        }
        end = next;
    }
    std::string result;
    // `end` counts UTF-16 units, so it fits `unicode` and must not be used to index the UTF-8
    // string.
    unicode.tempSubString(0, end).toUTF8String(result);
    return result;
}

std::string normalizedText(std::string_view text) {
    std::string result;
    std::u32string piece;
    // The space is written before a later piece, not after each one, so a tab and line feed
    // between `a` and `b` give `a b`, and trailing white space adds nothing.
    const auto flush = [&] {
        if (piece.empty()) {
            return;
        }
        if (!result.empty()) {
            result += ' ';
        }
        result += text::utf8(piece);
        piece.clear();
    };
    for (char32_t c : text::codePoints(text)) {
        if (text::isControl(c) || text::isWhitespace(c)) {
            flush();
        } else {
            piece += c;
        }
    }
    flush();
    return result;
}

} // namespace mirvak::surfaces
