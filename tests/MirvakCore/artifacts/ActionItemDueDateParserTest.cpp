/*
 * Pins the day that ActionItemDueDateParser gives for English and Portuguese phrases, and the byte
 * ranges and dates that DateDetector reports. A parser counts from a reference moment in a zone
 * and answers with noon of a day there, so the helpers build reference clocks and expected answers
 * through one calendar. Relative phrases are tested with no detector argument. A scripted detector
 * then controls which matches reach the parser, and the real detector closes the chain with a
 * fixed locale, so results do not hang on the machine's settings.
 */
#include "MirvakCore/artifacts/ActionItemDueDateParser.h"
#include "MirvakCore/platform/DateDetector.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Noon of a day in a zone, as the parser answers.
Date noon(const char* zone, int year, int month, int day) {
    return ZonedCalendar::gregorian(zone).date(year, month, day, 12).value();
}

Date at(const char* zone, int year, int month, int day, int hour, int minute = 0) {
    // The calendar call takes whole hours, so minutes are added as elapsed seconds: 23:30 is 23:00
    // plus 1800.
    const Date start = ZonedCalendar::gregorian(zone).date(year, month, day, hour).value();
    return Date{start.secondsSince1970 + minute * 60};
}

struct Day {
    int year;
    int month;
    int day;
};

// Phase 1 from Wednesday 12 March 2025 at 15:00 local, in two zones.
TEST(ActionItemDueDateParserTest, RelativePhrasesFromAWednesday) {
    // text | the day named (12:00 local), or none
    struct Case {
        const char* text;
        std::optional<Day> expected;
    };
    // "next" plus a weekday lands in the following Monday-to-Sunday week, 17 to 23 March: Friday
    // is the 21st and Sunday the 23rd, not the coming 14th and 16th. A bare weekday is the first
    // one after the reference day, so "wednesday" said on a Wednesday is the 19th. "segunda" and
    // "sexta" are also Portuguese ordinals, so alone they name no day, while "na sexta" does. The
    // longer "day after tomorrow" wins although "tomorrow" stands earlier in the text.
    const std::vector<Case> cases = {
        {"send it by EOD", Day{2025, 3, 12}},
        {"tonight", Day{2025, 3, 12}},
        {"amanh\xC3\xA3 cedo", Day{2025, 3, 13}},
        {"tomorrow or the day after tomorrow", Day{2025, 3, 14}},
        {"end of the week", Day{2025, 3, 14}},
        {"fim do m\xC3\xAAs", Day{2025, 3, 31}},
        {"next month", Day{2025, 4, 1}},
        {"m\xC3\xAAs que vem", Day{2025, 4, 1}},
        {"next week", Day{2025, 3, 17}},
        {"semana que vem", Day{2025, 3, 17}},
        {"end of next week", Day{2025, 3, 17}},
        {"friday", Day{2025, 3, 14}},
        {"na sexta", Day{2025, 3, 14}},
        {"sexta-feira", Day{2025, 3, 14}},
        {"at\xC3\xA9 sexta", Day{2025, 3, 14}},
        {"wednesday", Day{2025, 3, 19}},
        {"next friday", Day{2025, 3, 21}},
        {"sexta que vem", Day{2025, 3, 21}},
        {"pr\xC3\xB3xima sexta-feira", Day{2025, 3, 21}},
        {"next monday", Day{2025, 3, 17}},
        {"next sunday", Day{2025, 3, 23}},
        {"monday or next friday", Day{2025, 3, 17}},
        {"segunda", std::nullopt},
        {"sexta", std::nullopt},
        {"", std::nullopt},
        {"nothing here at all", std::nullopt},
        // Curly apostrophes, upper case, accents and full-width letters.
        {"BY END OF THE DAY", Day{2025, 3, 12}},
        {"\xEF\xBD\x94\xEF\xBD\x8F\xEF\xBD\x8D\xEF\xBD\x8F\xEF\xBD\x92\xEF\xBD\x92\xEF\xBD\x8F\xEF\xBD\x97", Day{2025, 3, 13}},
        {"AMANH\xC3\x83", Day{2025, 3, 13}},
        {"it\xE2\x80\x99s due FRIDAY", Day{2025, 3, 14}},
    };
    // One zone lies behind UTC and one ahead. Noon is 15:00 UTC in São Paulo and 03:00 UTC in
    // Tokyo, so an answer built in one fixed zone cannot pass both rounds.
    for (const char* zone : {"America/Sao_Paulo", "Asia/Tokyo"}) {
        const ActionItemDueDateParser parser(at(zone, 2025, 3, 12, 15), zone);
        for (const auto& item : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + item.text);
            const auto result = parser.dueDate(item.text);
            if (item.expected) {
                // Must be an ASSERT, because the next line dereferences the optional. A failure
                // here ends the whole test, so later phrases are not tried.
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(*result, noon(zone, item.expected->year, item.expected->month, item.expected->day));
            } else {
                EXPECT_FALSE(result.has_value());
            }
        }
    }
}

TEST(ActionItemDueDateParserTest, DaysAreCountedInTheParsersZone) {
    // 23:30 on 12 March in São Paulo is already 13 March in UTC.
    const char* zone = "America/Sao_Paulo";
    // The moment is 02:30 UTC on the 13th. Counting days in UTC would make tomorrow the 14th
    // instead of the 13th.
    const ActionItemDueDateParser parser(at(zone, 2025, 3, 12, 23, 30), zone);
    EXPECT_EQ(parser.dueDate("tomorrow"), noon(zone, 2025, 3, 13));
}

TEST(ActionItemDueDateParserTest, WeekEndsAndNextWeekdaysFromOtherDays) {
    const char* zone = "Europe/Lisbon";
    // reference day | text | expected day
    struct Case {
        Day reference;
        const char* text;
        Day expected;
    };
    // Friday is itself the end of its week. From Saturday the phrase looks ahead six days, to the
    // next Friday. Sunday closes the week, so "next monday" is only one day away.
    const std::vector<Case> cases = {
        {{2025, 3, 14}, "end of the week", {2025, 3, 14}}, // a Friday
        {{2025, 3, 15}, "end of the week", {2025, 3, 21}}, // a Saturday
        {{2025, 3, 16}, "next monday", {2025, 3, 17}},     // a Sunday
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        const ActionItemDueDateParser parser(at(zone, item.reference.year, item.reference.month, item.reference.day, 10),
                                             zone);
        EXPECT_EQ(parser.dueDate(item.text), noon(zone, item.expected.year, item.expected.month, item.expected.day));
    }
}

TEST(ActionItemDueDateParserTest, UnknownZoneFallsBackToTheMachinesZone) {
    // Set before the parser is built, so that the fallback finds Tokyo as the machine's zone.
    const test::ScopedTimeZone machine("Asia/Tokyo");
    const ActionItemDueDateParser parser(at("Asia/Tokyo", 2025, 3, 12, 15), "Not/AZone");
    // The parser reports the zone it works in, not the unknown name it was given.
    EXPECT_EQ(parser.timeZone(), "Asia/Tokyo");
    EXPECT_EQ(parser.dueDate("tomorrow"), noon("Asia/Tokyo", 2025, 3, 13));
}

// A detector that reports what the test tells it, and records the clock
// and zone it was asked with.
class ScriptedDetector : public DateDetection {
public:
    explicit ScriptedDetector(std::vector<DetectedDate> matches) : matches_(std::move(matches)) {}
    // Ignores the text and returns the same list on each call. The ranges must therefore fit the
    // text that the test hands to the parser.
    std::vector<DetectedDate> detect(std::string_view, Date now, const std::string& zone) const override {
        lastNow = now;
        lastZone = zone;
        return matches_;
    }
    // Mutable because detect is const. They hold the latest call only, and lastNow stays empty
    // until there has been one.
    mutable std::optional<Date> lastNow;
    mutable std::string lastZone;

private:
    std::vector<DetectedDate> matches_;
};

// Gives the range of the first occurrence in bytes, with the end exclusive. The words must occur
// in the text: otherwise find returns npos and the range means nothing.
DetectedDate matchOf(const std::string& text, const std::string& words, Date date) {
    const std::size_t begin = text.find(words);
    return {begin, begin + words.size(), date};
}

TEST(ActionItemDueDateParserTest, DetectedDatesAndTheAcceptanceWindow) {
    for (const char* zone : {"America/Sao_Paulo", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        const Date reference = at(zone, 2025, 3, 12, 15);
        // text | words the scripted detector reports, with their dates | expected
        struct Case {
            const char* name;
            std::string text;
            std::vector<std::pair<std::string, Date>> matches;
            std::optional<Date> expected;
        };
        // The matched words count as well as the date. 3 March 2025 is nine days before the
        // reference: "March 3rd" moves on to 2026, but "March 3rd, 2025" names its year and is
        // refused. The far limit falls between noon on 16 April 2026, which is 399 days and 21
        // hours after the reference, and noon a day later. A refused match does not end the
        // search, so the 20 March match behind it is used. The span dated 15:00 still answers with
        // noon.
        const std::vector<Case> cases = {
            {"month and day before the reference day go to next year",
             "ship it March 3rd",
             {{"March 3rd", at(zone, 2025, 3, 3, 12)}},
             noon(zone, 2026, 3, 3)},
            {"399 days 9 hours accepted",
             "ship it April 16, 2026",
             {{"April 16, 2026", at(zone, 2026, 4, 16, 12)}},
             noon(zone, 2026, 4, 16)},
            {"400 days 9 hours rejected, the next match is tried",
             "April 17, 2026 or March 20th",
             {{"April 17, 2026", at(zone, 2026, 4, 17, 12)}, {"March 20th", at(zone, 2025, 3, 20, 12)}},
             noon(zone, 2025, 3, 20)},
            {"an explicit year before the reference is rejected",
             "March 3rd, 2025",
             {{"March 3rd, 2025", at(zone, 2025, 3, 3, 12)}},
             std::nullopt},
            {"explicit year ahead",
             "3 de mar\xC3\xA7o de 2026",
             {{"3 de mar\xC3\xA7o de 2026", at(zone, 2026, 3, 3, 12)}},
             noon(zone, 2026, 3, 3)},
            {"a span three days after the reference day",
             "in three days",
             {{"in three days", at(zone, 2025, 3, 15, 15)}},
             noon(zone, 2025, 3, 15)},
            {"a span in the past",
             "three days ago",
             {{"three days ago", at(zone, 2025, 3, 9, 15)}},
             std::nullopt},
            {"a time of day is not used", "at 5pm", {{"5pm", at(zone, 2025, 3, 12, 17)}}, std::nullopt},
            {"a weekday alone is not used", "ter\xC3\xA7" "a", {{"ter\xC3\xA7" "a", at(zone, 2025, 3, 18, 12)}}, std::nullopt},
            {"29 February from a common reference year is skipped",
             "February 29th or dia 20",
             {{"February 29th", at(zone, 2028, 2, 29, 12)}, {"dia 20", at(zone, 2025, 3, 20, 12)}},
             noon(zone, 2025, 3, 20)},
            {"a range outside the text is skipped", "short", {}, std::nullopt},
        };
        for (const auto& item : cases) {
            SCOPED_TRACE(item.name);
            std::vector<DetectedDate> matches;
            for (const auto& [words, date] : item.matches) {
                matches.push_back(matchOf(item.text, words, date));
            }
            // The table finds ranges by searching for words, so it cannot express one that runs
            // past the end. This one covers bytes 2 to 40 of a five-byte text. Its date, 20 March,
            // would be accepted by itself, so the empty answer comes from the range.
            if (item.text == "short") {
                matches.push_back({2, 40, at(zone, 2025, 3, 20, 12)});
            }
            const auto detector = std::make_shared<ScriptedDetector>(matches);
            const ActionItemDueDateParser parser(reference, zone, detector);
            EXPECT_EQ(parser.dueDate(item.text), item.expected);
        }
    }
}

TEST(ActionItemDueDateParserTest, DetectorRunsOnTheReferenceClockAndZone) {
    const char* zone = "Asia/Tokyo";
    const Date reference = at(zone, 2025, 3, 12, 15);
    const auto detector = std::make_shared<ScriptedDetector>(std::vector<DetectedDate>{});
    const ActionItemDueDateParser parser(reference, zone, detector);
    EXPECT_FALSE(parser.dueDate("sometime").has_value());
    // An empty optional is not equal to any Date, so this also fails when dueDate does not reach
    // the detector at all.
    EXPECT_EQ(detector->lastNow, reference);
    EXPECT_EQ(detector->lastZone, zone);
}

// The real detector: the same sentence gives the same day whatever day the
// extraction runs on, because everything counts from the reference.
TEST(ActionItemDueDateParserTest, RealDetectorFromTheReference) {
    const char* zone = "America/Sao_Paulo";
    // The locale is fixed to en_US so that "3/20" reads month first. The Portuguese phrases below
    // are still found under it.
    const ActionItemDueDateParser parser(at(zone, 2025, 3, 12, 15), zone,
                                         std::make_shared<DateDetector>(std::string("en_US")));
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    // A day without a month takes the first one still ahead of the 12th: "the 20th" stays in
    // March, while "dia 5" has passed and becomes 5 April. Two weeks is 12 + 14, the 26th. 31
    // April does not exist and gives no date, rather than rolling over to 1 May.
    const std::vector<Case> cases = {
        {"Send it March 3rd", noon(zone, 2026, 3, 3)},
        {"by the 3rd of March", noon(zone, 2026, 3, 3)},
        {"at\xC3\xA9 3 de mar\xC3\xA7o de 2026", noon(zone, 2026, 3, 3)},
        {"finish by the 20th", noon(zone, 2025, 3, 20)},
        {"entregar dia 5", noon(zone, 2025, 4, 5)},
        {"in two weeks", noon(zone, 2025, 3, 26)},
        {"daqui a 3 dias", noon(zone, 2025, 3, 15)},
        {"three days ago", std::nullopt},
        {"h\xC3\xA1 dois dias", std::nullopt},
        {"on 3/20", noon(zone, 2025, 3, 20)},
        {"April 31st", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(parser.dueDate(item.text), item.expected);
    }
}

TEST(DateDetectorTest, FindsExpressionsInTextOrderWithByteRanges) {
    const DateDetector detector(std::string("pt_BR"));
    EXPECT_TRUE(detector.dayBeforeMonth());
    const char* zone = "America/Sao_Paulo";
    const Date now = at(zone, 2025, 3, 12, 15);
    // The accented letter takes two bytes, so "20/3" covers bytes 5 to 9, although it starts at
    // character 4. Ranges counted in characters would cut the wrong words out below.
    const std::string text = "At\xC3\xA9 20/3, depois daqui a duas semanas e 5 de maio";
    const auto found = detector.detect(text, now, zone);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(text.substr(found[0].begin, found[0].end - found[0].begin), "20/3");
    EXPECT_EQ(found[0].date, noon(zone, 2025, 3, 20));
    EXPECT_EQ(text.substr(found[1].begin, found[1].end - found[1].begin), "daqui a duas semanas");
    // A span keeps the clock time of now, 15:00, while a calendar date such as "20/3" is set to
    // noon.
    EXPECT_EQ(found[1].date, at(zone, 2025, 3, 26, 15));
    EXPECT_EQ(text.substr(found[2].begin, found[2].end - found[2].begin), "5 de maio");
    EXPECT_EQ(found[2].date, noon(zone, 2025, 5, 5));

    // Year first is year, month, day whatever the locale.
    const auto iso = detector.detect("entrega 2026-04-03", now, zone);
    ASSERT_EQ(iso.size(), 1u);
    // Under pt_BR a day-first reading of the last two numbers would give 4 March. The leading year
    // makes it 3 April.
    EXPECT_EQ(iso[0].date, noon(zone, 2026, 4, 3));

    const DateDetector english(std::string("en_US"));
    EXPECT_FALSE(english.dayBeforeMonth());
    const auto us = english.detect("on 3/20", now, zone);
    ASSERT_EQ(us.size(), 1u);
    EXPECT_EQ(us[0].date, noon(zone, 2025, 3, 20));
}

} // namespace
} // namespace mirvak
