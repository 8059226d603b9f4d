/*
 * Builds the key in two passes, ICU's NFKC case folding and then text::folded, and falls back to
 * text::folded alone when ICU reports a failure, so a key still comes back.
 */
#include "Mirvak/catalog/ArchiveSearchKey.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace mirvak {

std::string archiveSearchKey(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* casefold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status)) {
        return text::folded(text);
    }
    // Ill-formed UTF-8 becomes U+FFFD here instead of failing.
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normalized = casefold->normalize(source, status);
    if (U_FAILURE(status)) {
        return text::folded(text);
    }
    std::string utf8;
    normalized.toUTF8String(utf8);
    return text::folded(utf8);
}

} // namespace mirvak
