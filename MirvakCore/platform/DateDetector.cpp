/*
 * Finds date expressions by running a fixed table of regular expressions over the text and
 * resolving the captured groups with a calendar in the given zone. Detection works on UTF-16,
 * collects the matches of all rules, sorts them and keeps those that do not overlap an earlier
 * one, then maps their ends back to UTF-8 bytes. Captured text is folded before it is looked up in
 * the word tables. A rule's kind tells how its groups are numbered, so the table, the macros and
 * the switch must change together.
 */
#include "MirvakCore/platform/DateDetector.h"

#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>

namespace mirvak {

namespace {

// Month names and abbreviations, folded; the index is the month - 1.
struct MonthName {
    std::string_view name;
    int month;
};

// The spellings must equal what text::folded yields, which is why "março" stands here as "marco".
// "may" is its own abbreviation and has one entry.
constexpr std::array<MonthName, 36> monthNames{{
    {"january", 1},  {"february", 2}, {"march", 3},      {"april", 4},    {"may", 5},        {"june", 6},
    {"july", 7},     {"august", 8},   {"september", 9},  {"october", 10}, {"november", 11},  {"december", 12},
    {"jan", 1},      {"feb", 2},      {"mar", 3},        {"apr", 4},      {"jun", 6},        {"jul", 7},
    {"aug", 8},      {"sept", 9},     {"sep", 9},        {"oct", 10},     {"nov", 11},       {"dec", 12},
    {"janeiro", 1},  {"fevereiro", 2}, {"marco", 3},     {"abril", 4},    {"maio", 5},       {"junho", 6},
    {"julho", 7},    {"agosto", 8},   {"setembro", 9},   {"outubro", 10}, {"novembro", 11},  {"dezembro", 12},
}};

struct NumberWord {
    std::string_view word;
    int value;
};

// Each word that MIRVAK_NUMBER can match needs an entry here in folded form; otherwise the match
// is kept without a date and hides the text it covers.
constexpr std::array<NumberWord, 30> numberWords{{
    {"a", 1},      {"an", 1},     {"one", 1},    {"two", 2},     {"three", 3},  {"four", 4},
    {"five", 5},   {"six", 6},    {"seven", 7},  {"eight", 8},   {"nine", 9},   {"ten", 10},
    {"eleven", 11}, {"twelve", 12}, {"um", 1},   {"uma", 1},     {"dois", 2},   {"duas", 2},
    {"tres", 3},   {"quatro", 4}, {"cinco", 5},  {"seis", 6},    {"sete", 7},   {"oito", 8},
    {"nove", 9},   {"dez", 10},   {"onze", 11},  {"doze", 12},   {"uns", 1},    {"umas", 1},
}};

// Holds exactly one capturing group, which the group numbers in Kind count on. It runs on the
// unfolded text, so accented letters are given as classes. "mar" is tried before "março"; the
// space or word boundary that the rules demand next makes the engine go on to the longer name.
#define MIRVAK_MONTH                                                                                              \
    "(january|february|march|april|may|june|july|august|september|october|november|december|jan|feb|mar|apr|"   \
    "jun|jul|aug|sept|sep|oct|nov|dec|janeiro|fevereiro|mar[çc]o|abril|maio|junho|julho|agosto|setembro|"       \
    "outubro|novembro|dezembro)"
#define MIRVAK_NUMBER                                                                                             \
    "(\\d{1,3}|an?|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|uns|umas|uma?|dois|duas|"      \
    "tr[êe]s|quatro|cinco|seis|sete|oito|nove|dez|onze|doze)"
#define MIRVAK_EN_UNIT "(days?|weeks?|months?)"
#define MIRVAK_PT_UNIT "(dias?|semanas?|m[êe]s|meses)"

enum class Kind {
    monthFirst,     // groups: month, day, year
    dayFirst,       // groups: day, month, year
    numeric,        // groups: first, second, year
    yearFirst,      // groups: year, month, day
    ordinal,        // groups: day
    spanForward,    // groups: number, unit
    spanBackward,   // groups: number, unit
};

struct Rule {
    Kind kind;
    std::string_view pattern;
};

// The order matters only for two matches with the same start and end, where the stable sort in
// detect keeps the earlier rule. The spanBackward rule for both languages has two unit groups, 2
// and 3, of which one takes part in a match.
constexpr std::array<Rule, 11> rules{{
    {Kind::yearFirst, "\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b"},
    {Kind::monthFirst, "\\b" MIRVAK_MONTH "\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b(?:,?\\s+(\\d{4})\\b)?"},
    {Kind::dayFirst, "\\b(?:the\\s+)?(\\d{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?" MIRVAK_MONTH
                     "\\b\\.?(?:,?\\s+(\\d{4})\\b)?"},
    {Kind::dayFirst, "\\b(?:dia\\s+)?(\\d{1,2})[ºo]?\\s+de\\s+" MIRVAK_MONTH "\\b(?:\\s+de\\s+(\\d{4})\\b)?"},
    {Kind::numeric, "\\b(\\d{1,2})[/.-](\\d{1,2})(?:[/.-](\\d{4}|\\d{2}))?\\b"},
    {Kind::ordinal, "\\b(?:the\\s+)?(\\d{1,2})(?:st|nd|rd|th)\\b"},
    {Kind::ordinal, "\\bdia\\s+(\\d{1,2})\\b"},
    {Kind::spanForward, "\\b(?:in|within)\\s+" MIRVAK_NUMBER "\\s+" MIRVAK_EN_UNIT "\\b"},
    {Kind::spanForward, "\\b(?:daqui\\s+a|daqui|em|dentro\\s+de)\\s+" MIRVAK_NUMBER "\\s+" MIRVAK_PT_UNIT "\\b"},
    {Kind::spanBackward, "\\b" MIRVAK_NUMBER "\\s+(?:" MIRVAK_EN_UNIT "\\s+ago|" MIRVAK_PT_UNIT "\\s+atr[áa]s)\\b"},
    {Kind::spanBackward, "\\bh[áa]\\s+" MIRVAK_NUMBER "\\s+" MIRVAK_PT_UNIT "\\b"},
}};

// The UTF-8 byte offset of every UTF-16 index of `text` (plus the end).
std::vector<std::size_t> byteOffsets(const icu::UnicodeString& text) {
    // For "há 2" the entries are 0, 1, 3, 4, 5: the accented letter is one UTF-16 unit but two
    // bytes.
    std::vector<std::size_t> offsets;
    offsets.reserve(static_cast<std::size_t>(text.length()) + 1);
    std::size_t bytes = 0;
    for (int32_t index = 0; index < text.length();) {
        const UChar32 c = text.char32At(index);
        const int32_t units = U16_LENGTH(c);
        for (int32_t unit = 0; unit < units; ++unit) {
            offsets.push_back(bytes);
        }
        // A lone surrogate has a U8_LENGTH of 0 and is counted as the 3 bytes of U+FFFD, the
        // replacement character.
        bytes += U8_LENGTH(c) > 0 ? static_cast<std::size_t>(U8_LENGTH(c)) : 3;
        index += units;
    }
    // The end of a match may equal the length of the text, so one entry more is needed.
    offsets.push_back(bytes);
    return offsets;
}

std::string groupText(const icu::UnicodeString& text, const RegexMatch& group) {
    // A group that took no part in the match has a negative start; it reads as empty text.
    if (group.start < 0) {
        return {};
    }
    std::string result;
    icu::UnicodeString(text, group.start, group.end - group.start).toUTF8String(result);
    return text::folded(result);
}

std::optional<int> number(const std::string& folded) {
    // An empty string would pass the digit test below and make std::stoi throw. For an optional
    // year group the missing value means that no year was given.
    if (folded.empty()) {
        return std::nullopt;
    }
    if (std::all_of(folded.begin(), folded.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // The patterns capture at most four digits, so this cannot overflow.
        return std::stoi(folded);
    }
    for (const NumberWord& word : numberWords) {
        if (word.word == folded) {
            return word.value;
        }
    }
    return std::nullopt;
}

std::optional<int> month(const std::string& folded) {
    for (const MonthName& name : monthNames) {
        if (name.name == folded) {
            return name.month;
        }
    }
    return std::nullopt;
}

// Compares where the day and month letters stand in the short pattern: "M/d/yy" has them at 2 and
// 0 and gives false, "dd/MM/y" has them at 0 and 3 and gives true. If there is no such pattern to
// read, the month counts as first.
bool dayFirstInLocale(const std::optional<std::string>& localeID) {
    const icu::Locale locale = localeID ? icu::Locale(localeID->c_str()) : icu::Locale::getDefault();
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    if (simple == nullptr) {
        return false;
    }
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    const int32_t day = pattern.indexOf(u'd');
    const int32_t monthIndex = pattern.indexOf(u'M');
    return day >= 0 && monthIndex >= 0 && day < monthIndex;
}

// The next day with this month and day on or after `today`, at noon: this
// year's or a later year's (29 February waits for a leap year).
std::optional<Date> nextMonthDay(const ZonedCalendar& calendar, Date today, int monthNumber, int day) {
    const auto now = calendar.fields(today);
    if (!now) {
        return std::nullopt;
    }
    // Eight years are enough for 29 February: after that day in 2096 the next one is in 2104,
    // since 2100 is no leap year.
    for (int year = now->year; year <= now->year + 8; ++year) {
        const auto candidate = calendar.date(year, monthNumber, day, 12);
        // The candidate is at noon and today is the start of the day, so today's own date still
        // counts.
        if (candidate && *candidate >= today) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The next day with this number on or after `today`, at noon.
std::optional<Date> nextDayOfMonth(const ZonedCalendar& calendar, Date today, int day) {
    const auto now = calendar.fields(today);
    if (!now) {
        return std::nullopt;
    }
    int year = now->year;
    int monthNumber = now->month;
    // Covers the current month and the twelve after it. A month without the day is passed over:
    // from 10 April, the 31st is 31 May.
    for (int step = 0; step < 13; ++step) {
        const auto candidate = calendar.date(year, monthNumber, day, 12);
        if (candidate && *candidate >= today) {
            return candidate;
        }
        if (++monthNumber > 12) {
            monthNumber = 1;
            ++year;
        }
    }
    return std::nullopt;
}

// Works from now itself and not from noon, so the time of day is kept. "w" stands for weeks and
// "s" for semanas; whatever is left is months. "Two weeks ago" comes in as an amount of 2 with
// sign -1, that is -14 days.
std::optional<Date> span(const ZonedCalendar& calendar, Date now, int amount, const std::string& unit, int sign) {
    if (unit.starts_with("d")) {
        return calendar.addingDays(now, sign * amount);
    }
    if (unit.starts_with("w") || unit.starts_with("s")) {
        return calendar.addingDays(now, sign * amount * 7);
    }
    return calendar.addingMonths(now, sign * amount);
}

struct Found {
    int32_t start;
    int32_t end;
    std::optional<Date> date; // none: an impossible day, which still hides what it covers
};

} // namespace

DateDetector::DateDetector(std::optional<std::string> locale) : dayFirst_(dayFirstInLocale(locale)) {}

std::vector<DetectedDate> DateDetector::detect(std::string_view input, Date now, const std::string& timeZoneID) const {
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
    const ZonedCalendar calendar = ZonedCalendar::gregorian(timeZoneID);
    const auto today = calendar.startOfDay(now);
    if (!today) {
        return {};
    }

    std::vector<Found> found;
    for (const Rule& rule : rules) {
        for (const auto& groups : allRegexMatchGroups(rule.pattern, text)) {
            std::optional<Date> date;
            switch (rule.kind) {
            case Kind::monthFirst:
            case Kind::dayFirst: {
                const bool monthFirst = rule.kind == Kind::monthFirst;
                const auto monthNumber = month(groupText(text, groups[monthFirst ? 1 : 2]));
                const auto day = number(groupText(text, groups[monthFirst ? 2 : 1]));
                const auto year = number(groupText(text, groups[3]));
                if (monthNumber && day) {
                    // A given year is taken as it stands, even if the day is past; without one the
                    // next such day is looked for.
                    date = year ? calendar.date(*year, *monthNumber, *day, 12)
                                : nextMonthDay(calendar, *today, *monthNumber, *day);
                }
                break;
            }
            case Kind::numeric: {
                const auto first = number(groupText(text, groups[1]));
                const auto second = number(groupText(text, groups[2]));
                auto year = number(groupText(text, groups[3]));
                if (first && second) {
                    // With the day first, 3/4 is 3 April, otherwise 4 March.
                    const int day = dayFirst_ ? *first : *second;
                    const int monthNumber = dayFirst_ ? *second : *first;
                    // A year of two digits belongs to this century: 26 becomes 2026.
                    if (year && *year < 100) {
                        *year += 2000;
                    }
                    date = year ? calendar.date(*year, monthNumber, day, 12)
                                : nextMonthDay(calendar, *today, monthNumber, day);
                }
                break;
            }
            case Kind::yearFirst: {
                const auto year = number(groupText(text, groups[1]));
                const auto monthNumber = number(groupText(text, groups[2]));
                const auto day = number(groupText(text, groups[3]));
                if (year && monthNumber && day) {
                    date = calendar.date(*year, *monthNumber, *day, 12);
                }
                break;
            }
            case Kind::ordinal: {
                if (const auto day = number(groupText(text, groups[1]))) {
                    date = nextDayOfMonth(calendar, *today, *day);
                }
                break;
            }
            case Kind::spanForward:
            case Kind::spanBackward: {
                const auto amount = number(groupText(text, groups[1]));
                std::string unit;
                // Takes the first unit group that holds text, as the other language's group is
                // empty.
                for (std::size_t group = 2; group < groups.size() && unit.empty(); ++group) {
                    unit = groupText(text, groups[group]);
                }
                if (amount && !unit.empty()) {
                    date = span(calendar, now, *amount, unit, rule.kind == Kind::spanForward ? 1 : -1);
                }
                break;
            }
            }
            // Recorded even without a date: for "April 31st" this entry keeps the ordinal rule
            // from turning "31st" into a day of another month.
            found.push_back({groups[0].start, groups[0].end, date});
        }
    }

    // Text order; where expressions overlap, the one starting first wins,
    // and of two starting together the longer.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        return a.end > b.end;
    });
    const std::vector<std::size_t> offsets = byteOffsets(text);
    std::vector<DetectedDate> result;
    int32_t covered = 0;
    for (const Found& match : found) {
        // In "March 3rd" the ordinal rule also finds "3rd" at index 6, but covered is already 9.
        if (match.start < covered) {
            continue;
        }
        covered = match.end;
        if (match.date) {
            result.push_back({offsets[static_cast<std::size_t>(match.start)],
                              offsets[static_cast<std::size_t>(match.end)], *match.date});
        }
    }
    return result;
}

} // namespace mirvak
