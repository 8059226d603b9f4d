/*
 * Checks how a typed query is split into a date range and the search text that is left. Tests
 * share a fixture with a Lisbon calendar and a fixed `now`, so relative words have one right
 * answer. Most build the interpreter directly and rely on its own phrases; those that expect
 * "tomorrow" to be understood go through `make` with a locale. Smaller tests pin down the tokens,
 * the joining of the remaining text, the day order of a locale and the difference between an empty
 * query and one that holds only a date.
 */
#include "MirvakCore/search/PaletteQueryInterpreter.h"

#include "MirvakCore/platform/DateFormatWindowDetector.h"

#include "PaletteTestCalendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Granularity = PaletteQuery::Granularity;

class PaletteInterpreter : public ::testing::Test {
protected:
    ZonedCalendar calendar = test::paletteCalendar("Europe/Lisbon", UCAL_SUNDAY);
    // Must stay below `calendar`: members are initialized in the order of declaration, and this
    // one uses it.
    Date now = calendar.date(2026, 3, 10, 15).value();

    PaletteDateRange day(int year, int month, int d) const {
        // The end is found by adding a calendar day, because 24 hours would miss the next midnight
        // on a day when the clocks change.
        return {calendar.date(year, month, d, 0).value(), calendar.addingDays(calendar.date(year, month, d, 0).value(), 1).value()};
    }
};

struct InterpretCase {
    const char* name;
    const char* raw;
    // What remains once the phrase is cut out, along with at most one preposition directly before
    // it: "notes in from monday" leaves "notes in".
    const char* text;
    // The phrase exactly as typed, with its case, inner spaces and commas.
    std::optional<const char*> phrase; // nothing: no date
    std::optional<Granularity> granularity;
};

TEST_F(PaletteInterpreter, PhrasesAndTheTextLeft) {
    // Longer phrases win over earlier ones: in "monday last week" the two words "last week" are
    // taken and "monday" stays as text. Position decides only at equal length, so "monday friday"
    // takes "monday".
    const std::vector<InterpretCase> cases = {
        // name                                    raw                              text              phrase              granularity
        {"empty", "", "", std::nullopt, std::nullopt},
        {"white space and commas", " , ,\t", " , ,\t", std::nullopt, std::nullopt},
        {"Yesterday as typed", "Yesterday", "", "Yesterday", Granularity::day},
        {"standup yesterday", "standup yesterday", "standup", "yesterday", Granularity::day},
        {"notes from last week", "notes from last week", "notes", "last week", Granularity::week},
        {"since monday standup", "since monday standup", "standup", "monday", Granularity::day},
        {"three words across the comma", "march 12, 2024 budget", "budget", "march 12, 2024", Granularity::day},
        {"phrase at the start takes no preposition", "today from", "from", "today", Granularity::day},
        {"one preposition only", "notes in from monday", "notes in", "monday", Granularity::day},
        {"five-word Portuguese date", "12 de março de 2024 orçamento", "orçamento", "12 de março de 2024",
         Granularity::day},
        {"design review on friday", "design review on friday", "design review", "friday", Granularity::day},
        {"trailing sentence marks leave the token", "budget yesterday?!", "budget ?!", "yesterday", Granularity::day},
        {"longer phrase wins", "monday last week", "monday", "last week", Granularity::week},
        {"leftmost wins at equal length", "monday friday", "friday", "monday", Granularity::day},
        {"spaces inside the phrase kept", "march   12 sync", "sync", "march   12", Granularity::day},
        {"no date without the detector", "tomorrow at noon", "tomorrow at noon", std::nullopt, std::nullopt},
        {"numbers only", "12", "12", std::nullopt, std::nullopt},
    };
    const PaletteQueryInterpreter interpreter(calendar, true, false);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const PaletteQuery query = interpreter.interpret(item.raw, now);
        EXPECT_EQ(query.raw, item.raw);
        EXPECT_EQ(query.text, item.text);
        // Converted to a string so that the characters are compared, not the pointers.
        EXPECT_EQ(query.datePhrase, item.phrase ? std::optional<std::string>(*item.phrase) : std::nullopt);
        EXPECT_EQ(query.granularity, item.granularity);
        // A range and a phrase must appear together or not at all.
        EXPECT_EQ(query.dateRange.has_value(), item.phrase.has_value());
    }
}

TEST_F(PaletteInterpreter, EmptinessAndPlainQueries) {
    const PaletteQueryInterpreter interpreter(calendar, true, false);
    EXPECT_TRUE(interpreter.interpret("", now).isEmpty());
    EXPECT_TRUE(interpreter.interpret(" \t\n", now).isEmpty());
    // A comma is no white space: it stays search text.
    EXPECT_FALSE(interpreter.interpret(" ,", now).isEmpty());
    const auto yesterday = interpreter.interpret("Yesterday", now);
    // Its search text is empty, but the date alone makes the query count.
    EXPECT_FALSE(yesterday.isEmpty());
    EXPECT_EQ(yesterday.dateRange, day(2026, 3, 9));
    EXPECT_EQ(parseGranularity("week"), Granularity::week);
    // Parsing is case-sensitive; an unknown name gives nothing instead of a default.
    EXPECT_EQ(parseGranularity("Week"), std::nullopt);
    EXPECT_EQ(toString(Granularity::month), "month");
}

TEST_F(PaletteInterpreter, TokensKeepInnerPunctuation) {
    // Punctuation is stripped only at the end of a token: "12.03." loses its last dot and keeps
    // the inner one.
    const auto tokens = PaletteQueryInterpreter::tokens("Segunda-feira, 12/03/2024 12.03. x");
    std::vector<std::string> folded;
    for (const auto& token : tokens) {
        folded.push_back(token.folded);
    }
    EXPECT_EQ(folded, (std::vector<std::string>{"segunda-feira", "12/03/2024", "12.03", "x"}));
    // Cuts out the half-open range from 4 to 6, here "xy", and joins both sides with a single
    // space in place of the two on either side.
    EXPECT_EQ(PaletteQueryInterpreter::searchText(4, 6, "ab  xy  cd."), "ab cd.");
}

TEST_F(PaletteInterpreter, DayFirstFromTheLocale) {
    // Month first, so "12/03" is read as 3 December under this locale.
    EXPECT_FALSE(PaletteQueryInterpreter::dayFirstFor("en_US"));
    EXPECT_TRUE(PaletteQueryInterpreter::dayFirstFor("en_GB"));
    EXPECT_TRUE(PaletteQueryInterpreter::dayFirstFor("pt_BR"));
}

TEST_F(PaletteInterpreter, TheDetectorReadsRelativeWordsAgainstNow) {
    // "tomorrow" must be the day after the `now` the interpreter is given,
    // not the day after the machine's today.
    const auto interpreter = PaletteQueryInterpreter::make(calendar, "en_US", true);
    const PaletteQuery query = interpreter.interpret("tomorrow at noon", now);
    // The range is the whole of 11 March: "at noon" does not narrow it and stays in the search
    // text.
    EXPECT_EQ(query.dateRange, day(2026, 3, 11));
    EXPECT_EQ(query.granularity, Granularity::day);
    EXPECT_EQ(query.datePhrase, "tomorrow");
    EXPECT_EQ(query.text, "at noon");

    // The locale picks the language the detector reads, so "amanhã" needs an interpreter of its
    // own.
    const auto portuguese = PaletteQueryInterpreter::make(calendar, "pt_BR", true);
    EXPECT_EQ(portuguese.interpret("revisão amanhã", now).dateRange, day(2026, 3, 11));
}

TEST_F(PaletteInterpreter, DetectedDatesNeedALetterAndADigitOrFiveCharacters) {
    const auto interpreter = PaletteQueryInterpreter::make(calendar, "en_US", true);
    const struct {
        const char* name;
        const char* raw;
        // Nothing means that the text must yield no date even with the detector on.
        std::optional<PaletteDateRange> range;
    } cases[] = {
        {"a full date with letters and digits", "review Mar 3, 2027", day(2027, 3, 3)},
        {"a long relative word", "sync tomorrow", day(2026, 3, 11)},
        {"plain text", "weekly sync", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(interpreter.interpret(item.raw, now).dateRange, item.range);
    }
}

TEST_F(PaletteInterpreter, WithoutADetectorTextStaysPlain) {
    // The last argument is true, as in the calls to `make`, yet an interpreter constructed this
    // way still leaves "tomorrow at noon" as plain text.
    PaletteQueryInterpreter interpreter(calendar, true, true);
    EXPECT_EQ(interpreter.interpret("tomorrow at noon", now), PaletteQuery::plain("tomorrow at noon"));
}

} // namespace
} // namespace mirvak
