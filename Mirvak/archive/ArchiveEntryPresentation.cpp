#include "Mirvak/archive/ArchiveEntryPresentation.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <utility>

namespace mirvak {

namespace {

bool canonicallyEqual(const std::string& left, const std::string& right) {
    if (left == right) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return false;
    }
    const icu::UnicodeString a = nfc->normalize(icu::UnicodeString::fromUTF8(left), status);
    const icu::UnicodeString b = nfc->normalize(icu::UnicodeString::fromUTF8(right), status);
    return U_SUCCESS(status) && a == b;
}

const char* skeletonOf(ArchiveEntryPresentation::DateForm form) {
    switch (form) {
    case ArchiveEntryPresentation::DateForm::full:
        return "yMMMdjmm";
    case ArchiveEntryPresentation::DateForm::time:
        return "jmm";
    case ArchiveEntryPresentation::DateForm::weekday:
        return "EEEE";
    case ArchiveEntryPresentation::DateForm::longDate:
        return "yMMMMd";
    case ArchiveEntryPresentation::DateForm::tooltip:
        return nullptr;
    }
    return nullptr;
}

std::unique_ptr<icu::DateFormat> formatterFor(ArchiveEntryPresentation::DateForm form, const icu::Locale& locale) {
    const char* skeleton = skeletonOf(form);
    if (!skeleton) {
        return std::unique_ptr<icu::DateFormat>(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    }
    // Making a pattern generator costs far more than formatting, and cards
    // format their times on every fresh layout: keep each locale's patterns.
    thread_local std::map<std::pair<std::string, std::string>, icu::UnicodeString> patterns;
    const auto key = std::make_pair(std::string(locale.getName()), std::string(skeleton));
    UErrorCode status = U_ZERO_ERROR;
    auto found = patterns.find(key);
    if (found == patterns.end()) {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            return nullptr;
        }
        icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        found = patterns.emplace(key, pattern).first;
    }
    const icu::UnicodeString& pattern = found->second;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return format;
}

} // namespace

std::optional<std::string> ArchiveEntryPresentation::calendarEventLine(const ArchiveEntry& entry) {
    const std::optional<CalendarEvent>& event = entry.meeting.calendarEvent;
    if (!event || event->title.empty() || canonicallyEqual(event->title, entry.displayTitle())) {
        return std::nullopt;
    }
    return event->title;
}

std::string ArchiveEntryPresentation::openTooltip(const ArchiveEntry& entry) {
    return "Open " + entry.displayTitle();
}

std::string ArchiveEntryPresentation::format(Date date, DateForm form, const std::string& locale,
                                             const std::string& timeZone) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format = formatterFor(form, chosen);
    if (!format) {
        return {};
    }
    const std::string zone = timeZone.empty() ? ZonedCalendar::currentZoneID() : timeZone;
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
