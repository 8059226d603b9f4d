/*
 * Finds dates by moving over the words of a text and trying windows of neighbouring words, the
 * longest first. A window is compared with the locale's relative day words, collected at
 * construction, and then parsed with the locale's full, long and medium date formats. Each hit is
 * moved to noon of its day in the given zone, and the search goes on after the window, so results
 * come in text order without overlaps.
 */
#include "MirvakCore/platform/DateFormatWindowDetector.h"

#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

namespace mirvak {
namespace {

struct Word {
    std::size_t begin = 0;
    std::size_t end = 0;
};

bool isBreak(char32_t c) {
    return c == U',' || text::isWhitespace(c);
}

// Words split at white space and commas, without trailing ".", "?", "!"
// (sentence ends); inner punctuation stays. Byte offsets into `text`.
std::vector<Word> wordsOf(std::string_view text) {
    std::vector<Word> words;
    std::size_t i = 0;
    // Reads one code point and returns its size in bytes. Bytes that do not decode to a single
    // scalar count as one byte, so the loops below always move on.
    const auto next = [&](std::size_t at, char32_t& c) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::size_t size = std::min(length, text.size() - at);
        const std::u32string scalars = text::codePoints(text.substr(at, size));
        c = scalars.empty() ? U'\uFFFD' : scalars.front();
        return scalars.size() == 1 ? size : 1;
    };
    while (i < text.size()) {
        char32_t c = 0;
        std::size_t size = next(i, c);
        if (isBreak(c)) {
            i += size;
            continue;
        }
        const std::size_t begin = i;
        while (i < text.size()) {
            size = next(i, c);
            if (isBreak(c)) {
                break;
            }
            i += size;
        }
        std::size_t end = i;
        // Only the end of a word is trimmed, and a word of nothing but such marks is dropped.
        while (end > begin && (text[end - 1] == '.' || text[end - 1] == '?' || text[end - 1] == '!')) {
            --end;
        }
        if (end > begin) {
            words.push_back({begin, end});
        }
    }
    return words;
}

std::string lowerFolded(std::string_view text) {
    return text::folded(text);
}

// Rebuilds the date from its calendar day, so the time of day of the input has no effect on the
// result.
std::optional<Date> noonOf(const ZonedCalendar& calendar, Date date) {
    const auto fields = calendar.fields(date);
    if (!fields) {
        return std::nullopt;
    }
    return calendar.date(fields->year, fields->month, fields->day, 12);
}

} // namespace

DateFormatWindowDetector::DateFormatWindowDetector(std::string locale) : locale_(std::move(locale)) {
    const icu::Locale icuLocale = locale_.empty() ? icu::Locale::getDefault() : icu::Locale(locale_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icuLocale, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("no relative date words for locale " + locale_);
    }
    const std::array<std::pair<UDateDirection, int>, 5> directions = {{
        {UDAT_DIRECTION_LAST_2, -2},
        {UDAT_DIRECTION_LAST, -1},
        {UDAT_DIRECTION_THIS, 0},
        {UDAT_DIRECTION_NEXT, 1},
        {UDAT_DIRECTION_NEXT_2, 2},
    }};
    for (const auto& [direction, days] : directions) {
        // ICU calls do nothing on a status that already holds a failure, so without the reset one
        // missing word would lose the rest.
        status = U_ZERO_ERROR;
        icu::UnicodeString word;
        formatter.format(direction, UDAT_ABSOLUTE_DAY, word, status);
        if (U_FAILURE(status) || word.isEmpty()) {
            continue; // a locale may lack "the day before yesterday"
        }
        std::string utf8;
        word.toUTF8String(utf8);
        relativeWords_.push_back({lowerFolded(utf8), days});
    }
    status = U_ZERO_ERROR;
    // Tried out here so that a locale without date formats fails at construction; detect just
    // skips a format it cannot get.
    std::unique_ptr<icu::DateFormat> probe(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale));
    if (!probe) {
        throw std::runtime_error("no date formats for locale " + locale_);
    }
}

std::vector<DetectedDate> DateFormatWindowDetector::detect(std::string_view text, Date now,
                                                           const std::string& timeZoneID) const {
    std::vector<DetectedDate> found;
    if (!std::isfinite(now.secondsSince1970) || !text::isValidUtf8(text)) {
        return found;
    }
    const ZonedCalendar calendar = ZonedCalendar::gregorian(timeZoneID);
    const icu::Locale icuLocale = locale_.empty() ? icu::Locale::getDefault() : icu::Locale(locale_.c_str());
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    std::vector<std::unique_ptr<icu::DateFormat>> formats;
    for (auto style : {icu::DateFormat::kFull, icu::DateFormat::kLong, icu::DateFormat::kMedium}) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, icuLocale));
        if (format) {
            // Strict parsing refuses 30 February instead of rolling it over into March.
            format->setLenient(false);
            // The parsed midnight must lie in the calendar's zone, or noonOf could land on the
            // neighbouring day.
            format->setTimeZone(*zone);
            formats.push_back(std::move(format));
        }
    }

    const auto words = wordsOf(text);
    std::size_t s = 0;
    while (s < words.size()) {
        bool matched = false;
        // A long window is tried before the shorter ones with the same first word, so an
        // expression is not cut short. Near the end of the text the words that are left set the
        // limit.
        for (std::size_t length = std::min(longestWindow, words.size() - s); length >= 1 && !matched; --length) {
            // The window runs from the first word's start to the last word's end, so commas and
            // spaces between words reach the parser: "May 5, 2026" stays intact.
            const Word window{words[s].begin, words[s + length - 1].end};
            const std::string_view windowText = text.substr(window.begin, window.end - window.begin);
            std::optional<Date> date;
            const std::string folded = lowerFolded(windowText);
            for (const auto& word : relativeWords_) {
                if (word.folded == folded) {
                    const auto moved = calendar.addingDays(now, word.days);
                    date = moved ? noonOf(calendar, *moved) : std::nullopt;
                    break;
                }
            }
            if (!date) {
                const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
                    icu::StringPiece(windowText.data(), static_cast<int32_t>(windowText.size())));
                for (const auto& format : formats) {
                    icu::ParsePosition position(0);
                    const UDate parsed = format->parse(unicode, position);
                    // A parse may stop early: "May 5, 2026 we" ends at index 11 of 14 and is
                    // refused, and the window one word shorter then fits.
                    if (position.getErrorIndex() < 0 && position.getIndex() == unicode.length()) {
                        // ICU counts in milliseconds, Date in seconds.
                        date = noonOf(calendar, Date{parsed / 1000.0});
                        break;
                    }
                }
            }
            if (date) {
                found.push_back({window.begin, window.end, *date});
                s += length;
                matched = true;
            }
        }
        // No window that starts with this word is a date, so the next word gets its turn.
        if (!matched) {
            ++s;
        }
    }
    return found;
}

} // namespace mirvak
