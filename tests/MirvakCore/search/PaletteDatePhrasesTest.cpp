/*
 * Checks how English and Portuguese date phrases become day, week or month ranges. A table of
 * phrases is run in two time zones and with two week starts, each time against a `now` built in
 * that same calendar. Expected days are plain year, month and day values that `localMidnight`
 * turns into instants through the calendar under test, so the table itself holds no zone. Further
 * tests cover the length of a week in which the clocks change, the parsers for single words, and
 * the run lengths that `dateMatch` accepts.
 */
#include "MirvakCore/search/PaletteQueryInterpreter.h"

#include "PaletteTestCalendar.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Granularity = PaletteQuery::Granularity;

// A calendar day without a zone; it becomes an instant only through `localMidnight`.
struct Day {
    int year;
    int month;
    int day;
};

struct PhraseCase {
    const char* name;
    const char* text;
    std::optional<Day> start; // nothing: no date
    // Set together with `start` or not at all: the test looks only at `start` before it
    // dereferences both.
    std::optional<Day> end;   // exclusive
    // Compared only for rows that have a date, so rows without one can leave the default.
    Granularity granularity = Granularity::day;
    // Decides how an ambiguous pair is read: "12/03" is 12 March when true and 3 December when
    // false.
    bool dayFirst = true;
};

// Now is Tuesday 10 March 2026, 15:00, in each zone. The week rows depend
// on the first weekday, so they come from a function of it.
std::vector<PhraseCase> cases(UCalendarDaysOfWeek firstWeekday) {
    // The week that holds Tuesday 10 March begins on the 8th when weeks start on Sunday and on the
    // 9th when they start on Monday.
    const bool sunday = firstWeekday == UCAL_SUNDAY;
    // A phrase without a year takes its latest occurrence that is not after today. On 10 March
    // 2026 "10 march" is today, "12 march" goes back to 2025, and "29/02" goes back to 2024
    // because neither 2026 nor 2025 has that day. A year that is given is kept even when it lies
    // ahead, as in "12/03/2030".
    std::vector<PhraseCase> table = {
        // name                          text                   start            end              granularity dayFirst
        {"today", "today", Day{2026, 3, 10}, Day{2026, 3, 11}},
        {"hoje", "hoje", Day{2026, 3, 10}, Day{2026, 3, 11}},
        {"yesterday", "yesterday", Day{2026, 3, 9}, Day{2026, 3, 10}},
        {"ontem", "ontem", Day{2026, 3, 9}, Day{2026, 3, 10}},
        {"anteontem", "anteontem", Day{2026, 3, 8}, Day{2026, 3, 9}},
        {"day before yesterday", "day before yesterday", Day{2026, 3, 8}, Day{2026, 3, 9}},
        {"monday", "monday", Day{2026, 3, 9}, Day{2026, 3, 10}},
        {"tuesday is today", "tuesday", Day{2026, 3, 10}, Day{2026, 3, 11}},
        {"wednesday", "wednesday", Day{2026, 3, 4}, Day{2026, 3, 5}},
        {"terça-feira folds", "Terça-feira", Day{2026, 3, 10}, Day{2026, 3, 11}},
        {"sexta", "sexta", Day{2026, 3, 6}, Day{2026, 3, 7}},
        {"this week", "this week", sunday ? Day{2026, 3, 8} : Day{2026, 3, 9},
         sunday ? Day{2026, 3, 15} : Day{2026, 3, 16}, Granularity::week},
        {"last week", "last week", sunday ? Day{2026, 3, 1} : Day{2026, 3, 2},
         sunday ? Day{2026, 3, 8} : Day{2026, 3, 9}, Granularity::week},
        {"semana passada", "semana passada", sunday ? Day{2026, 3, 1} : Day{2026, 3, 2},
         sunday ? Day{2026, 3, 8} : Day{2026, 3, 9}, Granularity::week},
        {"this month", "this month", Day{2026, 3, 1}, Day{2026, 4, 1}, Granularity::month},
        {"mês passado", "mês passado", Day{2026, 2, 1}, Day{2026, 3, 1}, Granularity::month},
        {"may alone is last year's", "may", Day{2025, 5, 1}, Day{2025, 6, 1}, Granularity::month},
        {"march alone is this month", "march", Day{2026, 3, 1}, Day{2026, 4, 1}, Granularity::month},
        {"jan alone is nothing", "jan", std::nullopt, std::nullopt},
        {"may 2024", "may 2024", Day{2024, 5, 1}, Day{2024, 6, 1}, Granularity::month},
        {"maio de 2024", "maio de 2024", Day{2024, 5, 1}, Day{2024, 6, 1}, Granularity::month},
        {"mar 2024 needs a full name", "mar 2024", std::nullopt, std::nullopt},
        {"12 march", "12 march", Day{2025, 3, 12}, Day{2025, 3, 13}},
        {"march 12", "march 12", Day{2025, 3, 12}, Day{2025, 3, 13}},
        {"12th march", "12th march", Day{2025, 3, 12}, Day{2025, 3, 13}},
        {"mar 12", "mar 12", Day{2025, 3, 12}, Day{2025, 3, 13}},
        {"12 de março", "12 de março", Day{2025, 3, 12}, Day{2025, 3, 13}},
        {"1º maio", "1º maio", Day{2025, 5, 1}, Day{2025, 5, 2}},
        {"10 march is today", "10 march", Day{2026, 3, 10}, Day{2026, 3, 11}},
        {"29/02 takes the last leap year", "29/02", Day{2024, 2, 29}, Day{2024, 3, 1}},
        {"12/03 day first", "12/03", Day{2025, 3, 12}, Day{2025, 3, 13}},
        {"12/03 month first", "12/03", Day{2025, 12, 3}, Day{2025, 12, 4}, Granularity::day, false},
        {"13/05 month first swaps", "13/05", Day{2025, 5, 13}, Day{2025, 5, 14}, Granularity::day, false},
        {"31/04 is nothing", "31/04", std::nullopt, std::nullopt},
        {"12/03/24", "12/03/24", Day{2024, 3, 12}, Day{2024, 3, 13}},
        {"a given year may be ahead", "12/03/2030", Day{2030, 3, 12}, Day{2030, 3, 13}},
        {"2024-03-12", "2024-03-12", Day{2024, 3, 12}, Day{2024, 3, 13}},
        {"2024.03.12", "2024.03.12", Day{2024, 3, 12}, Day{2024, 3, 13}},
        {"2024-13-01", "2024-13-01", std::nullopt, std::nullopt},
        {"2024 alone", "2024", std::nullopt, std::nullopt},
        {"12 alone", "12", std::nullopt, std::nullopt},
        {"03/2024", "03/2024", std::nullopt, std::nullopt},
        {"2024-03", "2024-03", std::nullopt, std::nullopt},
        {"1/2/3", "1/2/3", std::nullopt, std::nullopt},
        {"march 12 2024", "march 12 2024", Day{2024, 3, 12}, Day{2024, 3, 13}},
        {"march 12, 2024 across the comma", "march 12, 2024", Day{2024, 3, 12}, Day{2024, 3, 13}},
        {"12 march 2024", "12 march 2024", Day{2024, 3, 12}, Day{2024, 3, 13}},
        {"12 de março de 2024", "12 de março de 2024", Day{2024, 3, 12}, Day{2024, 3, 13}},
        {"a year before 1970 falls back to 12 march", "12 march 1969", Day{2025, 3, 12}, Day{2025, 3, 13}},
    };
    return table;
}

// Midnight is taken in the calendar's zone, so 10 March names one instant in Sao Paulo and another
// in New York.
Date localMidnight(const ZonedCalendar& calendar, Day day) {
    return calendar.date(day.year, day.month, day.day, 0).value();
}

TEST(PaletteDatePhrases, TableInTwoZonesAndBothWeekStarts) {
    // The machine's zone differs from both, so nothing may read it.
    test::ScopedTimeZone machine("Asia/Tokyo");
    for (const char* zone : {"America/Sao_Paulo", "America/New_York"}) {
        for (UCalendarDaysOfWeek first : {UCAL_SUNDAY, UCAL_MONDAY}) {
            const ZonedCalendar calendar = test::paletteCalendar(zone, first);
            const Date now = calendar.date(2026, 3, 10, 15).value();
            // The table must be built with the same first weekday as the calendar, or the week
            // rows would expect the wrong bounds.
            for (const auto& item : cases(first)) {
                SCOPED_TRACE(std::string(zone) + (first == UCAL_SUNDAY ? ", Sunday weeks: " : ", Monday weeks: ") +
                             item.name);
                // Built anew for each row because `dayFirst` varies from row to row.
                const PaletteQueryInterpreter interpreter(calendar, item.dayFirst, false);
                const PaletteQuery query = interpreter.interpret(item.text, now);
                if (!item.start) {
                    // Compares the whole query, so a phrase that is no date must also leave the
                    // text untouched and set no granularity.
                    EXPECT_EQ(query, PaletteQuery::plain(item.text));
                    continue;
                }
                // Fatal, since the checks below dereference the range.
                ASSERT_TRUE(query.dateRange);
                EXPECT_EQ(query.dateRange->start, localMidnight(calendar, *item.start));
                EXPECT_EQ(query.dateRange->end, localMidnight(calendar, *item.end));
                EXPECT_EQ(query.granularity, item.granularity);
            }
        }
    }
}

TEST(PaletteDatePhrases, LastWeekAcrossTheSpringChangeIsOneHourShort) {
    // Clocks in New York moved forward on Sunday 8 March 2026: a week from
    // Monday 2 March holds 167 hours, which second arithmetic would miss.
    const ZonedCalendar calendar = test::paletteCalendar("America/New_York", UCAL_MONDAY);
    // Monday weeks matter here: with Sunday weeks, last week would end at midnight on 8 March,
    // before the clocks move, and would hold the full 168 hours.
    const PaletteQueryInterpreter interpreter(calendar, true, false);
    const auto query = interpreter.interpret("last week", calendar.date(2026, 3, 10, 15).value());
    ASSERT_TRUE(query.dateRange);
    // Seven days of 24 hours make 604800 seconds; the skipped hour leaves 601200.
    EXPECT_EQ(query.dateRange->end.secondsSince1970 - query.dateRange->start.secondsSince1970, 167 * 3600.0);
}

TEST(PaletteDatePhrases, WordNumbers) {
    const struct {
        const char* word;
        // Short names count as months here, but a phrase accepts them only beside a day: "mar 12"
        // is a date, while "mar 2024" and "jan" alone are not.
        std::optional<int> month;
        // From 1 to 31, with or without an ordinal ending. A leading zero or a sign is refused, so
        // "012" and "+1" are no days although they would parse as integers.
        std::optional<int> day;
        // Four digits from 1970 to 2999. This is why "12 march 1969" in the phrase table is read
        // as "12 march" alone, with 1969 left out of the date.
        std::optional<int> year;
    } cases[] = {
        {"march", 3, std::nullopt, std::nullopt},
        {"mar.", 3, std::nullopt, std::nullopt},
        {"sept", 9, std::nullopt, std::nullopt},
        {"12", std::nullopt, 12, std::nullopt},
        {"1st", std::nullopt, 1, std::nullopt},
        {"22nd", std::nullopt, 22, std::nullopt},
        {"3rd", std::nullopt, 3, std::nullopt},
        {"1\u00BA", std::nullopt, 1, std::nullopt},
        {"1o", std::nullopt, 1, std::nullopt},
        {"32", std::nullopt, std::nullopt, std::nullopt},
        {"0", std::nullopt, std::nullopt, std::nullopt},
        {"012", std::nullopt, std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt, std::nullopt},
        {"1970", std::nullopt, std::nullopt, 1970},
        {"2999", std::nullopt, std::nullopt, 2999},
        {"1969", std::nullopt, std::nullopt, std::nullopt},
        {"3000", std::nullopt, std::nullopt, std::nullopt},
        {"02024", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.word);
        // Each word goes through all three parsers, so a row also proves that the other two refuse
        // it: "12" is a day but neither a month nor a year.
        EXPECT_EQ(PaletteQueryInterpreter::monthNumber(item.word), item.month);
        EXPECT_EQ(PaletteQueryInterpreter::dayNumber(item.word), item.day);
        EXPECT_EQ(PaletteQueryInterpreter::yearNumber(item.word), item.year);
    }
}

TEST(PaletteDatePhrases, FourWordRunsNeverMatch) {
    const ZonedCalendar calendar = test::paletteCalendar("UTC", UCAL_SUNDAY);
    const PaletteQueryInterpreter interpreter(calendar, true, false);
    const Date now = calendar.date(2026, 3, 10, 15).value();
    // The words are passed already folded, hence "marco". The run has to be a date as a whole: its
    // first three words form one, as the next check shows, but `dateMatch` does not settle for
    // part of a run. Five words can match again, as "12 de março de 2024" does in the table.
    EXPECT_FALSE(interpreter.dateMatch({"12", "de", "marco", "de"}, now));
    EXPECT_TRUE(interpreter.dateMatch({"12", "de", "marco"}, now));
}

} // namespace
} // namespace mirvak
