#include "MirvakCore/analytics/WordCounter.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <stdexcept>
#include <string>

namespace mirvak {

struct WordCounter::Impl {
    std::unique_ptr<icu::BreakIterator> breaks;
};

WordCounter::WordCounter() : impl_(std::make_unique<Impl>()) {
    auto& breaks_ = impl_->breaks;
    UErrorCode status = U_ZERO_ERROR;
    breaks_.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks_) {
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
}

WordCounter::~WordCounter() = default;

std::int64_t WordCounter::count(std::string_view input) {
    auto& breaks_ = impl_->breaks;
    const std::string text = text::sanitizedUtf8(input);
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("UText: ") + u_errorName(status));
    }
    breaks_->setText(utext, status);
    std::int64_t words = 0;
    if (U_SUCCESS(status)) {
        breaks_->first();
        for (int32_t end = breaks_->next(); end != icu::BreakIterator::DONE; end = breaks_->next()) {
            words += breaks_->getRuleStatus() >= UBRK_WORD_NONE_LIMIT ? 1 : 0;
        }
    }
    // The iterator keeps no reference to the text once given another.
    breaks_->setText(icu::UnicodeString());
    utext_close(utext);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
    return words;
}

} // namespace mirvak
