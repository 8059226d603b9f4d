// The date phrases of the palette: which runs of folded words denote a day,
// a week or a month, in English and Portuguese, always looking backwards
// from `now`.
#include "MirvakCore/search/PaletteQueryInterpreter.h"

#include <array>
#include <charconv>
#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Granularity = PaletteQuery::Granularity;

// The offset counts in units of the granularity: week with -1 is the week before the current one,
// day with -2 is two days back.
struct RelativePhrase {
    Granularity granularity;
    int offset;
};

// Tables are built once, on first use (function-local statics are
// initialised under the language's own run-once guard), and only read
// afterwards.
const std::map<std::vector<std::string>, RelativePhrase>& relativePhrases() {
    // A key is the whole phrase, one folded word per element, so entries must be lower case and
    // without accents ("ultima", "mes") to be found.
    static const std::map<std::vector<std::string>, RelativePhrase> table = {
        {{"this", "week"}, {Granularity::week, 0}},
        {{"esta", "semana"}, {Granularity::week, 0}},
        {{"essa", "semana"}, {Granularity::week, 0}},
        {{"last", "week"}, {Granularity::week, -1}},
        {{"previous", "week"}, {Granularity::week, -1}},
        {{"semana", "passada"}, {Granularity::week, -1}},
        {{"ultima", "semana"}, {Granularity::week, -1}},
        {{"this", "month"}, {Granularity::month, 0}},
        {{"este", "mes"}, {Granularity::month, 0}},
        {{"esse", "mes"}, {Granularity::month, 0}},
        {{"last", "month"}, {Granularity::month, -1}},
        {{"previous", "month"}, {Granularity::month, -1}},
        {{"mes", "passado"}, {Granularity::month, -1}},
        {{"ultimo", "mes"}, {Granularity::month, -1}},
        {{"day", "before", "yesterday"}, {Granularity::day, -2}},
    };
    return table;
}

// Values are day offsets from now, which dateMatch adds before taking the day around the result.
const std::map<std::string, int, std::less<>>& dayWords() {
    static const std::map<std::string, int, std::less<>> table = {
        {"today", 0}, {"hoje", 0}, {"yesterday", -1}, {"ontem", -1}, {"anteontem", -2}};
    return table;
}

// Days count from Sunday as 1 to Saturday as 7. weekdayInterval subtracts these numbers from the
// calendar's own weekday, so both must keep the same numbering.
const std::map<std::string, int, std::less<>>& weekdays() {
    static const std::map<std::string, int, std::less<>> table = {
        {"sunday", 1},        {"monday", 2},        {"tuesday", 3},      {"wednesday", 4},    {"thursday", 5},
        {"friday", 6},        {"saturday", 7},      {"domingo", 1},      {"segunda", 2},      {"terca", 3},
        {"quarta", 4},        {"quinta", 5},        {"sexta", 6},        {"sabado", 7},       {"segunda-feira", 2},
        {"terca-feira", 3},   {"quarta-feira", 4},  {"quinta-feira", 5}, {"sexta-feira", 6},
    };
    return table;
}

// Full names only. A month standing alone or beside a year is looked up here and not among the
// abbreviations, so a lone "set" or "mar" is not read as a month.
const std::map<std::string, int, std::less<>>& monthNames() {
    static const std::map<std::string, int, std::less<>> table = {
        {"january", 1},  {"february", 2}, {"march", 3},    {"april", 4},     {"may", 5},      {"june", 6},
        {"july", 7},     {"august", 8},   {"september", 9}, {"october", 10}, {"november", 11}, {"december", 12},
        {"janeiro", 1},  {"fevereiro", 2}, {"marco", 3},   {"abril", 4},     {"maio", 5},     {"junho", 6},
        {"julho", 7},    {"agosto", 8},   {"setembro", 9}, {"outubro", 10},  {"novembro", 11}, {"dezembro", 12},
    };
    return table;
}

// Reached only through monthNumber, which dateMatch pairs with a day: "set 5" is a date, while
// "set" and "set 2024" are not. "may" counts in both tables because it is also the full name.
const std::map<std::string, int, std::less<>>& monthAbbreviations() {
    static const std::map<std::string, int, std::less<>> table = {
        {"jan", 1}, {"feb", 2}, {"fev", 2}, {"mar", 3},  {"apr", 4},  {"abr", 4},  {"may", 5},
        {"mai", 5}, {"jun", 6}, {"jul", 7}, {"aug", 8},  {"ago", 8},  {"sep", 9},  {"sept", 9},
        {"set", 9}, {"oct", 10}, {"out", 10}, {"nov", 11}, {"dec", 12}, {"dez", 12},
    };
    return table;
}

// The tables use the transparent std::less<>, so a view is looked up without building a string.
std::optional<int> lookUp(const std::map<std::string, int, std::less<>>& table, std::string_view word) {
    const auto it = table.find(word);
    return it == table.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<int> monthName(std::string_view word) {
    return lookUp(monthNames(), word);
}

bool isConnector(std::string_view word) {
    return word == "de" || word == "of";
}

// A decimal integer made only of ASCII digits.
std::optional<long long> asciiInteger(std::string_view text) {
    // Eighteen digits fit in a long long, so a longer text is refused before parsing.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be checked too: "12a"
    // would otherwise read as 12.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Splits at "/", "-" and "." and drops empty parts, so "12//5" gives "12" and "5". The parts are
// views into the word and must not outlive it.
std::vector<std::string_view> numericParts(std::string_view word) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    // The index runs one past the last character so that the final part is closed like the others.
    for (std::size_t i = 0; i <= word.size(); ++i) {
        if (i == word.size() || word[i] == '/' || word[i] == '-' || word[i] == '.') {
            if (i > begin) {
                parts.push_back(word.substr(begin, i - begin));
            }
            begin = i + 1;
        }
    }
    return parts;
}

} // namespace

// One trailing dot is ignored, so "sept." reads as 9. Full names are tried before abbreviations.
std::optional<int> PaletteQueryInterpreter::monthNumber(std::string_view word) {
    if (!word.empty() && word.back() == '.') {
        word.remove_suffix(1);
    }
    if (auto month = lookUp(monthNames(), word)) {
        return month;
    }
    return lookUp(monthAbbreviations(), word);
}

// Reads "5", "05", "5th" or "1o" as a day from 1 to 31. The month is not known here, so whether it
// has such a day is left to validCandidate.
std::optional<int> PaletteQueryInterpreter::dayNumber(std::string_view word) {
    static constexpr std::array<std::string_view, 6> suffixes = {"st", "nd", "rd", "th", "\u00BA", "o"};
    for (std::string_view suffix : suffixes) {
        if (word.size() >= suffix.size() && word.substr(word.size() - suffix.size()) == suffix) {
            word.remove_suffix(suffix.size());
            // At most one suffix comes off; what remains must be the bare number.
            break;
        }
    }
    if (word.empty() || word.size() > 2) {
        return std::nullopt;
    }
    const auto value = asciiInteger(word);
    // The lower bound also turns away "-5", since from_chars accepts a leading minus.
    if (!value || *value < 1 || *value > 31) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Exactly four characters are needed, which keeps years apart from days of one or two digits. This
// range holds for years in worded phrases; numericDate reads its years without it.
std::optional<int> PaletteQueryInterpreter::yearNumber(std::string_view word) {
    if (word.size() != 4) {
        return std::nullopt;
    }
    const auto value = asciiInteger(word);
    if (!value || *value < 1970 || *value > 2999) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// The end is the day's start moved by one calendar day; dayInterval relies on it as the limit up
// to which a date still counts as today.
std::optional<PaletteDateRange> PaletteQueryInterpreter::dayContaining(Date date) const {
    const auto start = calendar.startOfDay(date);
    if (!start) {
        return std::nullopt;
    }
    const auto end = calendar.addingDays(*start, 1);
    if (!end) {
        return std::nullopt;
    }
    return PaletteDateRange{*start, *end};
}

std::optional<Date> PaletteQueryInterpreter::validCandidate(int year, int month, int day) const {
    // The calendar refuses days a month does not have (31 April, 29
    // February of a common year) instead of rolling them over.
    const auto candidate = calendar.date(year, month, day, 12);
    if (!candidate) {
        return std::nullopt;
    }
    // The fields are read back so that a date whose month or day came out different from the one
    // asked for is refused.
    const auto fields = calendar.fields(*candidate);
    if (!fields || fields->month != month || fields->day != day) {
        return std::nullopt;
    }
    return candidate;
}

// Finds the latest such weekday up to and including today, so naming today's weekday means today
// and not a week ago.
std::optional<PaletteDateRange> PaletteQueryInterpreter::weekdayInterval(int weekday, Date now) const {
    const auto today = calendar.weekday(now);
    if (!today) {
        return std::nullopt;
    }
    // In C++ the remainder of a negative number is not positive, hence the added 7, which brings
    // the result into 0 to 6. On a Tuesday (3), Friday (6) gives -3, then 4: four days back.
    const int back = ((*today - weekday) % 7 + 7) % 7;
    const auto date = calendar.addingDays(now, -back);
    return date ? dayContaining(*date) : std::nullopt;
}

// With a year, the day is taken as given and may lie in the future. Without one, the latest
// occurrence not after today is chosen.
std::optional<PaletteDateRange> PaletteQueryInterpreter::dayInterval(int month, int day, std::optional<int> year,
                                                                      Date now) const {
    if (year) {
        const auto candidate = validCandidate(*year, month, day);
        return candidate ? dayContaining(*candidate) : std::nullopt;
    }
    const auto today = dayContaining(now);
    // The limit is the end of today rather than now, so today's date matches even if the
    // candidate's time of day is later than now.
    const Date reference = today ? today->end : now;
    const auto fields = calendar.fields(now);
    if (!fields) {
        return std::nullopt;
    }
    // Eight years back is enough for 29 February, whose longest gap spans a century year that is
    // not a leap year: in January 2104 the search goes back to 2096. A day such as 31 April fails
    // in each year and ends in no match.
    for (int y = fields->year; y >= fields->year - 8; --y) {
        const auto candidate = validCandidate(y, month, day);
        if (candidate && *candidate < reference) {
            return dayContaining(*candidate);
        }
    }
    return std::nullopt;
}

// The first of the month only serves to name a moment inside it; the calendar supplies both
// bounds.
std::optional<PaletteDateRange> PaletteQueryInterpreter::monthInterval(int month, int year) const {
    const auto first = calendar.date(year, month, 1, 12);
    if (!first) {
        return std::nullopt;
    }
    const auto interval = calendar.monthInterval(*first);
    if (!interval) {
        return std::nullopt;
    }
    return PaletteDateRange{interval->first, interval->second};
}

// Reads a single word such as "5/3", "5.3.24" or "2024-03-05". At least one separator is required,
// so a plain number is not taken for a date.
std::optional<PaletteDateRange> PaletteQueryInterpreter::numericDate(std::string_view word, Date now) const {
    if (word.find_first_of("/-.") == std::string_view::npos) {
        return std::nullopt;
    }
    const auto parts = numericParts(word);
    if (parts.size() < 2 || parts.size() > 3) {
        return std::nullopt;
    }
    std::vector<long long> numbers;
    for (std::string_view part : parts) {
        const auto value = asciiInteger(part);
        if (!value) {
            return std::nullopt;
        }
        numbers.push_back(*value);
    }
    // Four characters in front mean year, month, day, whatever dayFirst says, and all three parts
    // are required. Month and day are bounded before the casts because a part may have up to 18
    // digits.
    if (parts[0].size() == 4) {
        if (parts.size() != 3 || numbers[0] > 99999 || numbers[1] > 99 || numbers[2] > 99) {
            return std::nullopt;
        }
        const auto candidate = validCandidate(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                              static_cast<int>(numbers[2]));
        return candidate ? dayContaining(*candidate) : std::nullopt;
    }
    if (parts[0].size() > 2 || parts[1].size() > 2) {
        return std::nullopt;
    }
    std::optional<int> year;
    if (parts.size() == 3) {
        if (parts[2].size() == 4) {
            year = static_cast<int>(numbers[2]);
        } else if (parts[2].size() == 2) {
            // Two digits fall in the 2000s: "24" is 2024 and "99" is 2099.
            year = 2000 + static_cast<int>(numbers[2]);
        } else {
            return std::nullopt;
        }
    }
    const int firstNumber = static_cast<int>(numbers[0]);
    const int secondNumber = static_cast<int>(numbers[1]);
    const int day = dayFirst ? firstNumber : secondNumber;
    const int month = dayFirst ? secondNumber : firstNumber;
    // The order set by dayFirst is tried first, then the swapped one. With dayFirst, "3/25" has no
    // month 25, so it becomes 25 March; "3/5" stays 3 May.
    if (month >= 1 && month <= 12) {
        if (auto interval = dayInterval(month, day, year, now)) {
            return interval;
        }
    }
    if (day >= 1 && day <= 12) {
        return dayInterval(day, month, year, now);
    }
    return std::nullopt;
}

// The words must form one date phrase as a whole; a surplus word means no match. Fixed phrases are
// tried first, then the forms for that number of words. A calendar failure also ends in no match.
std::optional<PaletteQueryInterpreter::DateMatch> PaletteQueryInterpreter::dateMatch(
    const std::vector<std::string>& words, Date now) const {
    const auto dayMatch = [](std::optional<PaletteDateRange> range) -> std::optional<DateMatch> {
        if (!range) {
            return std::nullopt;
        }
        return DateMatch{*range, Granularity::day};
    };
    const auto monthMatch = [](std::optional<PaletteDateRange> range) -> std::optional<DateMatch> {
        if (!range) {
            return std::nullopt;
        }
        return DateMatch{*range, Granularity::month};
    };

    if (const auto it = relativePhrases().find(words); it != relativePhrases().end()) {
        const auto [granularity, offset] = it->second;
        switch (granularity) {
        case Granularity::day: {
            const auto moved = calendar.addingDays(now, offset);
            return moved ? dayMatch(dayContaining(*moved)) : std::nullopt;
        }
        case Granularity::week: {
            // Moving by whole weeks keeps the weekday, so the moved date lies in the wanted week
            // and the calendar finds its bounds.
            const auto moved = calendar.addingDays(now, 7 * offset);
            const auto interval = moved ? calendar.weekInterval(*moved) : std::nullopt;
            if (!interval) {
                return std::nullopt;
            }
            return DateMatch{{interval->first, interval->second}, Granularity::week};
        }
        case Granularity::month: {
            const auto moved = calendar.addingMonths(now, offset);
            const auto interval = moved ? calendar.monthInterval(*moved) : std::nullopt;
            return interval ? monthMatch(PaletteDateRange{interval->first, interval->second}) : std::nullopt;
        }
        }
        return std::nullopt;
    }

    switch (words.size()) {
    case 1: {
        const std::string& w = words[0];
        if (const auto offset = lookUp(dayWords(), w)) {
            const auto moved = calendar.addingDays(now, *offset);
            return moved ? dayMatch(dayContaining(*moved)) : std::nullopt;
        }
        if (const auto weekday = lookUp(weekdays(), w)) {
            return dayMatch(weekdayInterval(*weekday, now));
        }
        if (const auto month = monthName(w)) {
            const auto fields = calendar.fields(now);
            if (!fields) {
                return std::nullopt;
            }
            // A month later than the current one belongs to last year: in March 2024, "october" is
            // October 2023, while "march" is the current month.
            const int year = *month > fields->month ? fields->year - 1 : fields->year;
            return monthMatch(monthInterval(*month, year));
        }
        return dayMatch(numericDate(w, now));
    }
    case 2: {
        const std::string& a = words[0];
        const std::string& b = words[1];
        if (const auto month = monthNumber(a); month && dayNumber(b)) {
            return dayMatch(dayInterval(*month, *dayNumber(b), std::nullopt, now));
        }
        if (const auto day = dayNumber(a); day && monthNumber(b)) {
            return dayMatch(dayInterval(*monthNumber(b), *day, std::nullopt, now));
        }
        // Day and year cannot be confused, as a day has at most two digits and a year four: "may
        // 12" is a day, "may 2012" a month.
        if (const auto month = monthName(a); month && yearNumber(b)) {
            return monthMatch(monthInterval(*month, *yearNumber(b)));
        }
        return std::nullopt;
    }
    case 3: {
        const std::string& a = words[0];
        const std::string& b = words[1];
        const std::string& c = words[2];
        // Covers "5 de maio" and "5th of may"; with no year given, dayInterval picks the latest
        // one.
        if (const auto day = dayNumber(a); day && isConnector(b) && monthNumber(c)) {
            return dayMatch(dayInterval(*monthNumber(c), *day, std::nullopt, now));
        }
        if (const auto month = monthNumber(a); month && dayNumber(b) && yearNumber(c)) {
            return dayMatch(dayInterval(*month, *dayNumber(b), yearNumber(c), now));
        }
        if (const auto day = dayNumber(a); day && monthNumber(b) && yearNumber(c)) {
            return dayMatch(dayInterval(*monthNumber(b), *day, yearNumber(c), now));
        }
        // Only a full month name works here: "maio de 2024" matches, "mai de 2024" does not.
        if (const auto month = monthName(a); month && isConnector(b) && yearNumber(c)) {
            return monthMatch(monthInterval(*month, *yearNumber(c)));
        }
        return std::nullopt;
    }
    case 5: {
        // The only five-word form is day, connector, month, connector, year, as in "5 de maio de
        // 2024".
        const auto day = dayNumber(words[0]);
        const auto month = monthNumber(words[2]);
        const auto year = yearNumber(words[4]);
        if (day && isConnector(words[1]) && month && isConnector(words[3]) && year) {
            return dayMatch(dayInterval(*month, *day, year, now));
        }
        return std::nullopt;
    }
    // Four words never match, so "5 de maio 2024" without its second connector is not a date.
    default:
        return std::nullopt;
    }
}

} // namespace mirvak
