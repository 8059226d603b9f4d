#include "Mirvak/catalog/LocalizedNumber.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace mirvak {

std::string localizedWholeNumber(std::int64_t value, const std::string& locale) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(chosen, status));
    if (U_FAILURE(status) || !format) {
        return std::to_string(value);
    }
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
