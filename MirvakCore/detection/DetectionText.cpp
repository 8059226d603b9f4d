/*
 * Gives UTF-8 callers ICU's lower-casing and regular expressions by converting to UTF-16 and back.
 * Compiled patterns come from a shared cache; a matcher is made for each `firstMatch` call.
 */
#include "MirvakCore/detection/DetectionText.h"

#include "MirvakCore/platform/RegexCache.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace mirvak::detectionText {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string lowercased(std::string_view text) {
    icu::UnicodeString value = unicode(text);
    // The root locale keeps keys the same on every machine; a Turkish locale would turn "I" into a
    // dotless "ı".
    value.toLower(icu::Locale::getRoot());
    return utf8(value);
}

bool finds(std::string_view pattern, std::string_view text) {
    return regexFinds(pattern, unicode(text));
}

std::optional<std::vector<std::optional<std::string>>> firstMatch(std::string_view pattern, std::string_view text) {
    // The matcher refers to this string instead of copying it, so it must outlive the matcher.
    const icu::UnicodeString value = unicode(text);
    const icu::RegexPattern* compiled = RegexCache::shared().regex(pattern);
    if (compiled == nullptr) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(value, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> groups;
    for (std::int32_t group = 0; group <= matcher->groupCount(); ++group) {
        const std::int32_t start = matcher->start(group, status);
        const std::int32_t end = matcher->end(group, status);
        // ICU reports -1 for a group that took no part: "a(b)?" on "a" gives "a" and an absent
        // entry. A group that matched nothing gives an empty string instead.
        if (U_FAILURE(status) || start < 0) {
            groups.emplace_back();
            // ICU calls return at once when handed a failed status, so it is reset for the next
            // group.
            status = U_ZERO_ERROR;
            continue;
        }
        groups.emplace_back(utf8(value.tempSubStringBetween(start, end)));
    }
    return groups;
}

} // namespace mirvak::detectionText
