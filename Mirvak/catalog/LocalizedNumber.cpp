#include "Mirvak/catalog/LocalizedNumber.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace mirvak {

namespace {

// Making a number format reads the locale's data and costs far more than
// using one, and pages write many counts: each thread keeps the formats it
// has made, one per locale (a format must not be used by two threads at
// once). Null when the locale has no format.
icu::NumberFormat* wholeNumberFormat(const icu::Locale& locale) {
    struct Made {
        std::string locale;
        std::unique_ptr<icu::NumberFormat> format;
    };
    thread_local std::vector<Made> made;
    const char* name = locale.getName();
    auto found = std::find_if(made.begin(), made.end(), [&](const Made& entry) { return entry.locale == name; });
    if (found != made.end()) {
        return found->format.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status) || !format) {
        return nullptr;
    }
    format->setMaximumFractionDigits(0);
    made.push_back({name, std::move(format)});
    return made.back().format.get();
}

} // namespace

std::string localizedWholeNumber(std::int64_t value, const std::string& locale) {
    icu::NumberFormat* format =
        wholeNumberFormat(locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str()));
    if (!format) {
        return std::to_string(value);
    }
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
