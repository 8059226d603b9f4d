/*
 * Cuts UTF-8 text after a number of grapheme clusters, letting an ICU break iterator walk the
 * bytes in place through a UText.
 */
#include "MirvakCore/archive/catalog/CatalogText.h"

#include "MirvakCore/platform/Error.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>

namespace mirvak {

std::string prefixOfCharacters(std::string_view text, std::size_t count) {
    // Every character takes at least one byte.
    if (text.size() <= count) {
        return std::string(text);
    }
    if (count == 0) {
        return {};
    }
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int64_t>::max())) {
        throw Error("Text is too long");
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // Declared before the iterator, so the iterator is destroyed first and the UText is closed
    // last, on throwing paths too.
    std::unique_ptr<UText, decltype(&utext_close)> guard(utext, &utext_close);
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // One check serves both calls above, since ICU calls do nothing once the status has failed;
    // `characters` may be null until it passes.
    if (U_FAILURE(status)) {
        throw Error(std::string("Unicode text analysis failed: ") + u_errorName(status));
    }
    characters->setText(utext, status);
    if (U_FAILURE(status)) {
        throw Error(std::string("Unicode text analysis failed: ") + u_errorName(status));
    }
    // With UTF-8 UText, break positions are byte offsets into `text`.
    int32_t end = 0;
    std::size_t seen = 0;
    // With "e", a combining acute (two bytes), "a" and "b" and a count of 2, the breaks fall at 3
    // and 4, so four bytes are kept.
    while (seen < count) {
        int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            return std::string(text);
        }
        end = next;
        ++seen;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(end)));
}

} // namespace mirvak
