/*
 * Writes dates from ICU skeletons, which name the wanted fields and leave their order and
 * punctuation to the locale. The pattern generator turns a skeleton into a pattern, and the format
 * made from it is kept in made_ for later calls. Because format() adds to made_ although it is
 * const, an instance must not be used by two threads at once; forThread keeps separate instances
 * for each thread.
 */
#include "Mirvak/ui/SkeletonDateFormatter.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>

namespace mirvak {

// Making a format reads the locale's symbols and calendar and costs far more
// than using one.
struct SkeletonDateFormatter::Made {
    std::string skeleton;
    std::unique_ptr<icu::SimpleDateFormat> formatter;
};

SkeletonDateFormatter::SkeletonDateFormatter(const std::string& localeID, const std::string& zoneID)
    : locale_(std::make_unique<icu::Locale>(localeID.empty() ? icu::Locale::getDefault()
                                                             : icu::Locale(localeID.c_str()))),
      zone_(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID))) {
    UErrorCode status = U_ZERO_ERROR;
    generator_.reset(icu::DateTimePatternGenerator::createInstance(*locale_, status));
    if (U_FAILURE(status)) {
        // A null generator marks the failure, and format() then returns an empty string; year()
        // does not need it.
        generator_.reset();
    }
}

// Defined here because destroying the kept entries needs the complete type Made.
SkeletonDateFormatter::~SkeletonDateFormatter() = default;

const SkeletonDateFormatter& SkeletonDateFormatter::forThread(const std::string& localeID, const std::string& zoneID) {
    struct Kept {
        std::string locale;
        std::string zone;
        std::unique_ptr<SkeletonDateFormatter> formatter;
    };
    // A handful of entries: the user's locale and zone, and whatever a
    // caller names explicitly.
    thread_local std::vector<Kept> kept;
    // Resolved on each call, so an empty ID follows a changed default locale and shares its entry
    // with a caller naming that locale.
    const std::string locale = localeID.empty() ? std::string(icu::Locale::getDefault().getName()) : localeID;
    auto found = std::find_if(kept.begin(), kept.end(),
                              [&](const Kept& entry) { return entry.locale == locale && entry.zone == zoneID; });
    if (found == kept.end()) {
        kept.push_back({locale, zoneID, std::make_unique<SkeletonDateFormatter>(locale, zoneID)});
        found = std::prev(kept.end());
    }
    // The reference outlives growth of the vector, which moves only the owning pointers, but ends
    // with the thread.
    return *found->formatter;
}

std::string SkeletonDateFormatter::format(const char* skeleton, Date date) const {
    if (!generator_) {
        return {};
    }
    auto found =
        std::find_if(made_.begin(), made_.end(), [&](const Made& entry) { return entry.skeleton == skeleton; });
    if (found == made_.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator_->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status)) {
            // Failures are not kept, so the next call with this skeleton tries again.
            return {};
        }
        auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, *locale_, status);
        if (U_FAILURE(status)) {
            return {};
        }
        // Without this the format would use the process's default zone.
        formatter->setTimeZone(*zone_);
        made_.push_back({skeleton, std::move(formatter)});
        found = std::prev(made_.end());
    }
    icu::UnicodeString text;
    // ICU counts in milliseconds: 1.5 seconds becomes 1500.
    found->formatter->format(date.secondsSince1970 * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// The year is that of the locale's own calendar: for th_TH, with its Buddhist calendar, 2024 reads
// 2567. A result of 0 stands for failure.
int SkeletonDateFormatter::year(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(*zone_, *locale_, status));
    if (U_FAILURE(status)) {
        return 0;
    }
    calendar->setTime(date.secondsSince1970 * 1000.0, status);
    const int value = calendar->get(UCAL_YEAR, status);
    return U_FAILURE(status) ? 0 : value;
}

} // namespace mirvak
