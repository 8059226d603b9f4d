/*
 * Builds the extra text a meeting is shown with: its event title, its open hint and its dates, the
 * latter through ICU. A call to format() first settles the locale and zone defaults, then looks
 * for a ready formatter, and on a miss has formatterFor() make one from a field skeleton or a
 * locale style. formatDayRange() settles the same defaults but makes its interval formatter afresh
 * on each call. Formatters and patterns are kept per thread, so no lock guards them. When ICU
 * cannot make a formatter, the date text is empty.
 */
#include "Mirvak/archive/ArchiveEntryPresentation.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/dtintrv.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <map>
#include <tuple>
#include <memory>
#include <utility>

namespace mirvak {

namespace {

// Identical bytes return early without ICU. Otherwise both sides are brought to NFC, so an "é"
// stored as U+00E9 equals "e" followed by U+0301, while "Sync" and "sync" stay different. An ICU
// failure counts as unequal, so calendarEventLine() then shows the title rather than dropping it.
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
    // ICU calls do nothing once the status holds a failure, so this one check covers both
    // normalisations.
    return U_SUCCESS(status) && a == b;
}

// A skeleton names the wanted fields, not their order; the locale's pattern settles that. "j" asks
// for the locale's preferred hour, so "jmm" can give "3:05 PM" or "15:05". A null result sends the
// form to styledFormatter().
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
    case ArchiveEntryPresentation::DateForm::weekdayMonthDay:
        return "MMMMEEEEd";
    case ArchiveEntryPresentation::DateForm::monthYear:
        return "yMMMM";
    case ArchiveEntryPresentation::DateForm::weekdayAbbreviated:
        return "EEE";
    case ArchiveEntryPresentation::DateForm::dayNumber:
        return "d";
    case ArchiveEntryPresentation::DateForm::tooltip:
    case ArchiveEntryPresentation::DateForm::completeDate:
    case ArchiveEntryPresentation::DateForm::mediumDate:
    case ArchiveEntryPresentation::DateForm::shortTime:
        return nullptr;
    }
    return nullptr;
}

// The forms that are one of the locale's styles rather than a skeleton.
icu::DateFormat* styledFormatter(ArchiveEntryPresentation::DateForm form, const icu::Locale& locale) {
    using Form = ArchiveEntryPresentation::DateForm;
    switch (form) {
    case Form::completeDate:
        return icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale);
    case Form::mediumDate:
        return icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale);
    case Form::shortTime:
        return icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale);
    // The tooltip form lands here, as would a new form that has neither a skeleton nor a case
    // above.
    default:
        return icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale);
    }
}

// Returns null on failure. The formatter does not yet have the requested zone; format() sets it
// before use.
std::unique_ptr<icu::DateFormat> formatterFor(ArchiveEntryPresentation::DateForm form, const icu::Locale& locale) {
    const char* skeleton = skeletonOf(form);
    if (!skeleton) {
        return std::unique_ptr<icu::DateFormat>(styledFormatter(form, locale));
    }
    // Making a pattern generator costs far more than formatting, and cards
    // format their times on every fresh layout: keep each locale's patterns.
    thread_local std::map<std::pair<std::string, std::string>, icu::UnicodeString> patterns;
    // The zone is left out of this key because a pattern is the same in every zone.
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
        // Reached only after success, so a failed lookup leaves no entry and is tried again next
        // time.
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
    // The order matters: the title is read only once an event is known to exist, and the costlier
    // comparison runs last.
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
    // The resolved zone, not the empty argument, goes into the key below. When the machine's zone
    // changes, the lookup misses and makes a new formatter instead of reusing one set to the old
    // zone.
    const std::string zone = timeZone.empty() ? ZonedCalendar::currentZoneID() : timeZone;
    // A formatter costs far more to make than to use, and the calendar
    // writes hundreds of dates per layout: keep one per locale, form and
    // zone (a handful of each in a session).
    thread_local std::map<std::tuple<std::string, int, std::string>, std::unique_ptr<icu::DateFormat>> formatters;
    const auto key = std::make_tuple(std::string(chosen.getName()), static_cast<int>(form), zone);
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        std::unique_ptr<icu::DateFormat> made = formatterFor(form, chosen);
        // Nothing is stored for a failure, so the map holds no null formatter and the call through
        // found below is sound.
        if (!made) {
            return {};
        }
        // The formatter takes ownership of the zone. ICU answers an unknown identifier with a zone
        // that behaves as GMT, not with null.
        made->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        found = formatters.emplace(key, std::move(made)).first;
    }
    icu::UnicodeString text;
    // ICU counts milliseconds since 1970, so 1.5 seconds is passed as 1500.
    found->second->format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

// ICU writes the parts both days share once, and two dates on the same day come out as a single
// date. Any ICU failure gives an empty string.
std::string ArchiveEntryPresentation::formatDayRange(Date first, Date last, const std::string& locale,
                                                     const std::string& timeZone) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    const std::string zone = timeZone.empty() ? ZonedCalendar::currentZoneID() : timeZone;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateIntervalFormat> format(
        icu::DateIntervalFormat::createInstance(icu::UnicodeString("yMMMd"), chosen, status));
    if (U_FAILURE(status) || !format) {
        return {};
    }
    // The zone decides which day an instant belongs to: 23:30 UTC on December 13 is already
    // December 14 in Berlin.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    const icu::DateInterval interval(first.secondsSince1970 * 1000.0, last.secondsSince1970 * 1000.0);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format->format(&interval, text, position, status);
    if (U_FAILURE(status)) {
        return {};
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
