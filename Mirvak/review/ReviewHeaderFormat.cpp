/*
 * Formats a review header's date, duration and segment count with ICU for one locale. The
 * constructor builds three formatters independently, so a failure in one leaves only that pointer
 * null and the matching method falls back to simpler text or an empty string. Date and duration
 * remember their last input and result, and date patterns are shared by all instances behind a
 * mutex.
 */
#include "Mirvak/review/ReviewHeaderFormat.h"

#include "Mirvak/ui/DurationText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace mirvak {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The locale's pattern for the full weekday, month, day and year. Making a
// pattern generator takes several milliseconds, so each locale's pattern
// is looked up once per process.
std::optional<icu::UnicodeString> datePattern(const icu::Locale& locale) {
    static std::mutex lock;
    static std::map<std::string, icu::UnicodeString> patterns;
    // Held through the generation as well, so two threads asking for the same locale do not both
    // pay for it. Failures are not stored, and a later call tries again.
    const std::lock_guard<std::mutex> guard(lock);
    const std::string name = locale.getName();
    if (const auto found = patterns.find(name); found != patterns.end()) {
        return found->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // The skeleton names the fields wanted, not their order; the locale supplies order and
    // punctuation, as in "EEEE, MMMM d, y" for US English.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEEMMMMdy"), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    patterns.emplace(name, pattern);
    return pattern;
}

} // namespace

// The const methods write the two remembered texts here without a lock, so calls on one object
// must not overlap between threads.
struct ReviewHeaderFormat::Formatters {
    std::unique_ptr<icu::DateFormat> date;
    std::unique_ptr<icu::MeasureFormat> duration;
    std::unique_ptr<icu::NumberFormat> count;
    // The review asks for its header's texts on every refresh, many times a
    // second while it plays, and ICU makes a number formatter for each
    // measure it formats (about 0.3 ms): the last text of each is kept.
    std::optional<std::pair<double, std::string>> lastDate;
    // Keyed by whole seconds, so refreshes at 59.1 and 59.9 share one text.
    std::optional<std::pair<std::int64_t, std::string>> lastDuration;
};

ReviewHeaderFormat::ReviewHeaderFormat(const std::string& locale, const std::string& timeZone)
    : formatters_(std::make_unique<Formatters>()) {
    std::unique_ptr<icu::DateFormat>& date_ = formatters_->date;
    std::unique_ptr<icu::MeasureFormat>& duration_ = formatters_->duration;
    std::unique_ptr<icu::NumberFormat>& count_ = formatters_->count;
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    const std::optional<icu::UnicodeString> pattern = datePattern(chosen);
    if (pattern) {
        auto format = std::make_unique<icu::SimpleDateFormat>(*pattern, chosen, status);
        if (U_SUCCESS(status)) {
            date_ = std::move(format);
        }
    }
    if (date_ && !timeZone.empty()) {
        // The format takes ownership of the zone. With an empty name it keeps ICU's default zone.
        date_->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    }
    // ICU calls do nothing when handed a status that already failed, so each formatter starts from
    // a clean one.
    status = U_ZERO_ERROR;
    duration_ = std::make_unique<icu::MeasureFormat>(chosen, UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status)) {
        duration_.reset();
    }
    status = U_ZERO_ERROR;
    count_.reset(icu::NumberFormat::createInstance(chosen, status));
    if (U_FAILURE(status)) {
        count_.reset();
    }
}

// Defined where Formatters is complete, which the unique_ptr needs in order to delete it.
ReviewHeaderFormat::~ReviewHeaderFormat() = default;

std::string ReviewHeaderFormat::date(Date startedAt) const {
    const auto& date_ = formatters_->date;
    // NaN and infinity have no calendar date and give an empty text, as does a missing formatter.
    if (!date_ || !std::isfinite(startedAt.secondsSince1970)) {
        return {};
    }
    auto& last = formatters_->lastDate;
    if (!last || last->first != startedAt.secondsSince1970) {
        icu::UnicodeString text;
        // ICU counts dates in milliseconds since 1970, hence the factor.
        date_->format(startedAt.secondsSince1970 * 1000.0, text);
        last.emplace(startedAt.secondsSince1970, utf8(text));
    }
    return last->second;
}

std::string ReviewHeaderFormat::duration(double seconds) const {
    const auto& duration_ = formatters_->duration;
    // Fractions are dropped, so 75.9 becomes 75; zero, negative, NaN and infinite lengths all
    // count as 0.
    const std::int64_t whole =
        std::isfinite(seconds) && seconds > 0 ? static_cast<std::int64_t>(std::floor(seconds)) : 0;
    auto& last = formatters_->lastDuration;
    if (!last || last->first != whole) {
        std::optional<std::string> text =
            duration_ ? durationText(*duration_, DurationUnits::of(whole)) : std::nullopt;
        // Without a localized text, 75 seconds read "75 s". The fallback is remembered like any
        // other result.
        last.emplace(whole, text ? *text : std::to_string(whole) + " s");
    }
    return last->second;
}

std::string ReviewHeaderFormat::segments(std::int64_t count) const {
    const auto& count_ = formatters_->count;
    if (!count_) {
        return std::to_string(count) + " segments";
    }
    // The number follows the locale's grouping, 1234 becoming "1,234 segments" in US English,
    // while the word stays English. The fallback above gives "1234 segments".
    icu::UnicodeString text;
    count_->format(static_cast<int64_t>(count), text);
    return utf8(text) + " segments";
}

} // namespace mirvak
