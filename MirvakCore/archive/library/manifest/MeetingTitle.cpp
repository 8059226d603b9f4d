#include "MirvakCore/archive/library/manifest/MeetingTitle.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Text.h"

#include <unicode/uchar.h>

namespace mirvak {

namespace {
constexpr std::int64_t maximumTitleCharacters = 300;
constexpr std::int64_t maximumTitleBytes = 1000;
} // namespace

bool titleContainsForbiddenCharacter(std::string_view text) {
    for (char32_t scalar : text::codePoints(text)) {
        if (scalar == U'\u200C' || scalar == U'\u200D') {
            continue;
        }
        const auto category = u_charType(static_cast<UChar32>(scalar));
        if (text::isControl(scalar) || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR) {
            return true;
        }
    }
    return false;
}

std::string MeetingTitle::validated(std::string_view title) {
    std::string result = text::trimmed(title);
    // Text that is not UTF-8 cannot come from a keyboard and could not be
    // written into the manifest's JSON; it is refused like any other bad title.
    if (!text::isValidUtf8(title) || result.empty() || text::characterCount(result) > maximumTitleCharacters ||
        text::byteCount(result) > maximumTitleBytes || titleContainsForbiddenCharacter(title)) {
        throw CatalogError::invalid(
            "Use a meeting title of 1–300 characters (at most 1,000 bytes), without line breaks or control characters.");
    }
    return result;
}

} // namespace mirvak
