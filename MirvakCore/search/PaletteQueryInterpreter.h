#pragma once

#include "MirvakCore/platform/DateDetector.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/PaletteQuery.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Splits command-palette text into search text and a date range, in
// English and Portuguese: "standup yesterday", "notes from last week",
// "12/03", "12 de março de 2024", "design review on friday". Date words
// look backwards from `now`; every interval comes from the interpreter's
// calendar (its zone and first weekday). Word runs of up to five tokens
// are tried longest first, then leftmost first; one preceding preposition
// ("from", "on", "since", "de", "em" …) is cut together with the phrase.
//
// When no phrase matches and `usesDataDetector` is on, the date detector
// reads the text, with `now` and the calendar's zone as its reference, so
// relative words such as "tomorrow" resolve against the same `now` as
// every rule here. A detected date gives a day range only.
//
// A value; `interpret` never fails. Copies may run on other threads; one
// object must not be used by two threads at once (the calendar is not
// shareable).
struct PaletteQueryInterpreter {
    struct Token {
        std::size_t begin = 0; // byte range in the raw text
        std::size_t end = 0;
        std::string folded;
        friend bool operator==(const Token&, const Token&) = default;
    };

    struct DateMatch {
        PaletteDateRange range;
        PaletteQuery::Granularity granularity = PaletteQuery::Granularity::day;
        friend bool operator==(const DateMatch&, const DateMatch&) = default;
    };

    ZonedCalendar calendar;
    bool dayFirst = true;
    bool usesDataDetector = true;
    // The detector asked when no phrase matches; none leaves such text plain.
    std::shared_ptr<const DateDetection> detector;

    // dayFirst from the locale's "dM" pattern; the detector reads dates in
    // that locale (an ICU locale id such as "pt_BR").
    static PaletteQueryInterpreter make(ZonedCalendar calendar, const std::string& locale, bool usesDataDetector);
    PaletteQueryInterpreter(ZonedCalendar calendar, bool dayFirst, bool usesDataDetector,
                            std::shared_ptr<const DateDetection> detector = nullptr);

    PaletteQuery interpret(const std::string& raw, Date now) const;

    // Whether numeric dates of `locale` put the day first: false only when
    // the locale's "dM" pattern has both letters and M comes first.
    static bool dayFirstFor(const std::string& locale);

    static std::vector<Token> tokens(std::string_view raw);
    // The text without [begin, end), white space collapsed to single spaces.
    static std::string searchText(std::size_t begin, std::size_t end, std::string_view raw);

    // --- Date phrases (words already folded) ---------------------------------
    std::optional<DateMatch> dateMatch(const std::vector<std::string>& words, Date now) const;
    static std::optional<int> monthNumber(std::string_view word);
    static std::optional<int> dayNumber(std::string_view word);
    static std::optional<int> yearNumber(std::string_view word);
    std::optional<PaletteDateRange> weekdayInterval(int weekday, Date now) const;
    std::optional<PaletteDateRange> dayInterval(int month, int day, std::optional<int> year, Date now) const;
    std::optional<PaletteDateRange> monthInterval(int month, int year) const;
    std::optional<PaletteDateRange> numericDate(std::string_view word, Date now) const;

private:
    std::optional<PaletteQuery> detectedDateQuery(const std::string& raw, Date now) const;
    std::optional<PaletteDateRange> dayContaining(Date date) const;
    std::optional<Date> validCandidate(int year, int month, int day) const;
};

} // namespace mirvak
