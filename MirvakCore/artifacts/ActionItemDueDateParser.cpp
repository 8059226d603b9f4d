/*
 * Finds a due date in the words of an action item, in English or Portuguese. `dueDate` first tries
 * fixed phrases such as "tomorrow" or "next friday", and only when none matches does it ask the
 * date detector, whose results are filtered and rebuilt. Both ways count from the reference date
 * in the parser's time zone, and both results are moved to noon. Any calendar step that fails
 * yields no date or moves on to the next match.
 */
#include "MirvakCore/artifacts/ActionItemDueDateParser.h"

#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <array>
#include <cmath>
#include <string>

namespace mirvak {

namespace {

struct Weekday {
    int number; // 1 Sunday ... 7 Saturday
    std::string_view english;
    std::string_view portuguese;
};

// The order counts: `relativeDate` takes the first row that matches, not the weekday named first
// in the text.
constexpr std::array<Weekday, 7> weekdays{{
    {1, "sunday", "domingo"},
    {2, "monday", "segunda"},
    {3, "tuesday", "terca"},
    {4, "wednesday", "quarta"},
    {5, "thursday", "quinta"},
    {6, "friday", "sexta"},
    {7, "saturday", "sabado"},
}};

constexpr int friday = 6;

// The patterns are lower case and without accents ("amanha", "proxima") because they are matched
// against text from `ActionItemText::foldedUnicode`. An accented letter in a pattern would not
// match folded text.
constexpr std::string_view todayPattern = R"(\b(end of (the )?day|eod|today|tonight|hoje|fim do dia|final do dia)\b)";
constexpr std::string_view dayAfterTomorrowPattern = R"(\b(day after tomorrow|depois de amanha)\b)";
constexpr std::string_view tomorrowPattern = R"(\b(tomorrow|amanha)\b)";
constexpr std::string_view endOfWeekPattern = R"(\b(end of (the )?week|fim da semana|final da semana)\b)";
constexpr std::string_view endOfMonthPattern = R"(\b(end of (the )?month|fim do mes|final do mes)\b)";
constexpr std::string_view nextWeekPattern = R"(\b(next week|semana que vem|proxima semana)\b)";
constexpr std::string_view nextMonthPattern = R"(\b(next month|mes que vem|proximo mes)\b)";

constexpr std::string_view monthPattern =
    R"(\b(jan(uary)?|feb(ruary)?|mar(ch)?|apr(il)?|may|june?|july?|aug(ust)?|sep(t|tember)?|oct(ober)?|nov(ember)?|dec(ember)?|janeiro|fevereiro|marco|abril|maio|junho|julho|agosto|setembro|outubro|novembro|dezembro)\b)";
// Accepts forms such as "3/20", "dia 5" and "20th". A full "2026-03-20" also matches, through its
// "03-20" part.
constexpr std::string_view numericPattern = R"(\b\d{1,2}[/.-]\d{1,2}\b|\bdia \d{1,2}\b|\b\d{1,2}(st|nd|rd|th)\b)";
constexpr std::string_view spanPattern = R"(\b(days?|weeks?|months?|dias?|semanas?|mes|meses)\b)";
constexpr std::string_view yearPattern = R"(\b(19|20)\d\d\b)";

bool finds(std::string_view pattern, const icu::UnicodeString& text) {
    return regexFinds(pattern, text);
}

std::string portugueseForm(const Weekday& day) {
    // Saturday and Sunday do not take "-feira" in Portuguese; for the other days it is optional,
    // as in "sexta" and "sexta-feira".
    if (day.number == 1 || day.number == 7) {
        return std::string(day.portuguese);
    }
    return std::string(day.portuguese) + "(-feira)?";
}

// Which form of a weekday the text names, for one row of the table.
enum class WeekdayForm { none, coming, nextWeek };

// The forms for next week are tried first, since "next friday" also contains plain "friday" and
// would otherwise be taken as the coming one.
WeekdayForm weekdayForm(const Weekday& day, const icu::UnicodeString& text) {
    const std::string english(day.english);
    const std::string portuguese(day.portuguese);
    const std::string form = portugueseForm(day);
    const std::array<std::string, 3> nextWeek{
        "\\bnext " + english + "\\b",
        "\\b" + form + " que vem\\b",
        "\\bproxim[ao] " + form + "\\b",
    };
    // English names count on their own. The Portuguese ones need "-feira" or a leading word such
    // as "na" or "ate", because a bare "segunda" or "quarta" also means "second" or "fourth".
    const std::array<std::string, 3> coming{
        "\\b" + english + "\\b",
        "\\b" + portuguese + "-feira\\b",
        "\\b(ate|na|no|nesta|neste|nessa|nesse|esta|este|essa|esse) (a |o )?" + form + "\\b",
    };
    for (const std::string& pattern : nextWeek) {
        if (finds(pattern, text)) {
            return WeekdayForm::nextWeek;
        }
    }
    for (const std::string& pattern : coming) {
        if (finds(pattern, text)) {
            return WeekdayForm::coming;
        }
    }
    return WeekdayForm::none;
}

} // namespace

// Keeps the zone id that the calendar reports, and builds every later calendar from it. A null
// detector is replaced by the shared standard one, so `detector_` can be used without a test.
ActionItemDueDateParser::ActionItemDueDateParser(Date reference, std::string_view timeZone,
                                                 std::shared_ptr<const DateDetection> detector)
    : reference_(reference),
      timeZone_(ZonedCalendar::gregorian(timeZone).timeZoneID()),
      detector_(detector ? std::move(detector) : standardDetector()) {}

std::shared_ptr<const DateDetection> ActionItemDueDateParser::standardDetector() {
    // Created at the first call, once even with several threads, and then shared by all parsers
    // that bring no detector of their own.
    static const std::shared_ptr<const DateDetection> detector = std::make_shared<DateDetector>();
    return detector;
}

std::optional<Date> ActionItemDueDateParser::dueDate(std::string_view text) const {
    if (const auto relative = relativeDate(ActionItemText::foldedUnicode(text))) {
        return normalizedToNoon(*relative);
    }
    // The detector gets the original text, not the folded one, because its matches are byte ranges
    // into the text it was given.
    if (const auto detected = detectedDate(text)) {
        return normalizedToNoon(*detected);
    }
    return std::nullopt;
}

std::optional<Date> ActionItemDueDateParser::relativeDate(const icu::UnicodeString& text) const {
    const ZonedCalendar calendar = ZonedCalendar::gregorian(timeZone_);
    const auto today = calendar.startOfDay(reference_);
    if (!today) {
        return std::nullopt;
    }
    if (finds(todayPattern, text)) {
        return today;
    }
    // Must come before the test for tomorrow, whose pattern also matches inside "day after
    // tomorrow" and "depois de amanha".
    if (finds(dayAfterTomorrowPattern, text)) {
        return calendar.addingDays(*today, 2);
    }
    if (finds(tomorrowPattern, text)) {
        return calendar.addingDays(*today, 1);
    }
    if (finds(endOfWeekPattern, text)) {
        const auto w = calendar.weekday(*today);
        if (!w) {
            return std::nullopt;
        }
        // Days until Friday, today included: on a Sunday (6 - 1 + 7) % 7 = 5, on a Friday 0, on a
        // Saturday 6. Adding 7 keeps the value from going negative.
        return calendar.addingDays(*today, (friday - *w + 7) % 7);
    }
    if (finds(endOfMonthPattern, text)) {
        const auto month = calendar.monthInterval(*today);
        if (!month) {
            return std::nullopt;
        }
        // The interval ends where the next month begins, so one day less is the last day: for
        // January, 1 February becomes 31 January.
        return calendar.addingDays(month->second, -1);
    }
    for (const Weekday& day : weekdays) {
        const WeekdayForm form = weekdayForm(day, text);
        if (form == WeekdayForm::none) {
            continue;
        }
        const auto w = calendar.weekday(*today);
        if (!w) {
            return std::nullopt;
        }
        int ahead = (day.number - *w + 7) % 7;
        // A weekday named on that same weekday means a week from now, not today.
        if (ahead == 0) {
            ahead = 7;
        }
        const auto coming = calendar.addingDays(*today, ahead);
        if (!coming || form == WeekdayForm::coming) {
            return coming;
        }
        const auto week = calendar.weekInterval(*today);
        // "Next" skips a day that still falls in the current week. On a Tuesday, "next friday" is
        // first 3 days ahead, in this week, and so becomes 10. On a Friday it is already 7 days
        // ahead, in the following week, and stays.
        if (week && *coming >= week->first && *coming < week->second) {
            return calendar.addingDays(*coming, 7);
        }
        return coming;
    }
    if (finds(nextWeekPattern, text)) {
        const auto week = calendar.weekInterval(*today);
        if (!week) {
            return std::nullopt;
        }
        // The end of this week is the first moment of the next, so "next week" means its first
        // day; "next month" below works the same way.
        return week->second;
    }
    if (finds(nextMonthPattern, text)) {
        const auto month = calendar.monthInterval(*today);
        if (!month) {
            return std::nullopt;
        }
        return month->second;
    }
    return std::nullopt;
}

std::optional<Date> ActionItemDueDateParser::detectedDate(std::string_view text) const {
    const ZonedCalendar calendar = ZonedCalendar::gregorian(timeZone_);
    const auto today = calendar.startOfDay(reference_);
    if (!today) {
        return std::nullopt;
    }
    const auto referenceFields = calendar.fields(reference_);
    for (const DetectedDate& match : detector_->detect(text, reference_, timeZone_)) {
        // Guards the `substr` below: a start past the end would throw, and a reversed range would
        // wrap to a huge length.
        if (match.begin > match.end || match.end > text.size() ||
            !std::isfinite(match.date.secondsSince1970)) {
            continue;
        }
        const icu::UnicodeString words = ActionItemText::foldedUnicode(text.substr(match.begin, match.end - match.begin));
        std::optional<Date> candidate;
        if (finds(monthPattern, words) || finds(numericPattern, words)) {
            const auto detected = calendar.fields(match.date);
            if (!detected || !referenceFields) {
                continue;
            }
            const bool explicitYear = finds(yearPattern, words);
            // Without a year in the words, the detector's own choice of year is ignored and the
            // reference year is used.
            const int year = explicitYear ? detected->year : referenceFields->year;
            // A day that does not exist in the year taken from the
            // reference (29 February of a common year) is no date.
            candidate = calendar.date(year, detected->month, detected->day);
            if (!candidate) {
                continue;
            }
            // A day already past is meant for next year: with the reference on 20 December 2025,
            // "January 5" is first 5 January 2025 and then becomes 5 January 2026. If the step
            // fails, the past date stays and is refused by the check at the end.
            if (!explicitYear && *candidate < *today) {
                if (const auto later = calendar.addingYears(*candidate, 1)) {
                    candidate = later;
                }
            }
        } else if (finds(spanPattern, words)) {
            // For spans such as "in 2 weeks" only the number of days is taken from the detector
            // and counted again from the reference.
            const auto days = calendar.daysBetween(reference_, match.date);
            if (!days) {
                continue;
            }
            candidate = calendar.addingDays(reference_, *days);
            if (!candidate) {
                continue;
            }
        } else {
            // Matches with no month, number form or span in their words, a bare clock time for
            // example, are passed over.
            continue;
        }
        // The lower bound is the start of today, so a date earlier today than the reference still
        // counts. A date outside the window is skipped and the next match gets its turn.
        if (*candidate >= *today &&
            candidate->secondsSince1970 - reference_.secondsSince1970 <= acceptanceWindow) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Noon is far from both ends of the day, so a clock change or a shift of a few hours leaves the
// calendar day the same. If the day cannot be split or rebuilt, the date is returned unchanged.
Date ActionItemDueDateParser::normalizedToNoon(Date date) const {
    const ZonedCalendar calendar = ZonedCalendar::gregorian(timeZone_);
    const auto parts = calendar.fields(date);
    if (!parts) {
        return date;
    }
    return calendar.date(parts->year, parts->month, parts->day, 12).value_or(date);
}

} // namespace mirvak
