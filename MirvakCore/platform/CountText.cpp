/*
 * Joins a number and a noun, choosing between the singular and the plural noun by ICU's English
 * plural category. The shorter overload writes the count as plain digits and hands on to the
 * longer one.
 */
#include "MirvakCore/platform/CountText.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <memory>

namespace mirvak {

namespace {

bool takesSingular(std::int64_t count) {
    // One rule set for the process: the rules never change.
    static const std::unique_ptr<icu::PluralRules> rules = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> made(icu::PluralRules::forLocale(icu::Locale::getEnglish(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    // Without the ICU rules only a count of exactly 1 takes the singular; 0 and 2 take the other
    // form.
    if (!rules) {
        return count == 1;
    }
    const icu::UnicodeString keyword = rules->select(static_cast<double>(count));
    return keyword == icu::UnicodeString(u"one");
}

} // namespace

std::string countText(std::int64_t count, const std::string& one, const std::string& other) {
    return countText(count, std::to_string(count), one, other);
}

std::string countText(std::int64_t count, const std::string& number, const std::string& one,
                      const std::string& other) {
    return number + " " + (takesSingular(count) ? one : other);
}

} // namespace mirvak
