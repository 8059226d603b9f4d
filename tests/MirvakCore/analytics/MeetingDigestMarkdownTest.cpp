/*
 * Pins the wording of the meeting digest, from single numbers up to the complete Markdown
 * document. The smaller tests run tables of inputs through the static formatting and escaping
 * functions. The document tests follow the longer path: records and a period go into a
 * MeetingDigestBuilder, and the digest it builds goes to a renderer fixed to New York and en_US.
 * The last test compares a three-meeting week with a golden file, so a changed word or blank line
 * in the export has to be changed there too.
 */
#include "MirvakCore/analytics/MeetingDigestBuilder.h"
#include "MirvakCore/analytics/MeetingDigestFormat.h"
#include "MirvakCore/analytics/MeetingDigestMarkdownRenderer.h"
#include "tests/MirvakCore/analytics/DigestMeetings.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace mirvak {
namespace {

using Format = MeetingDigestFormat;
using test::digestMeeting;
using test::lasting;

// Spelled as an escape because U+2212 and the ASCII hyphen look nearly alike in an editor.
// Negative duration and count deltas use this sign, while percentages keep the ASCII hyphen.
constexpr const char* minus = "\u2212";

// Durations round to whole minutes with halves going up: 89 s is 1.48 min and gives "1 min", 90 s
// is 1.5 min and gives "2 min". Hours are split off after rounding, so 3570 s (59.5 min) becomes
// "1 h 00 min" and not "60 min". A positive duration under 30 s reads "< 1 min", but a delta of
// that size reads "no change".
TEST(MeetingDigestFormatTest, NumberTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // what, text given, text expected
    struct Case {
        const char* what;
        // Filled in while the table is being built, so the formatter has already run on every row
        // before the first trace is set.
        std::string text;
        std::string expected;
    };
    // Rows worth knowing: ten years are 3652.5 days of 24 hours, hence the cap of 87660 h. The
    // lowest int64 has a magnitude of 2^63, which does not fit in int64, so its sign cannot simply
    // be flipped before printing. One of eight is 12.5%, and both 13% and -13% show halves going
    // away from zero. A tiny negative share rounds to zero and must lose its sign, giving "0%" and
    // not "-0%".
    const Case cases[] = {
        {"duration NaN", Format::duration(nan), "0 min"},
        {"duration infinity", Format::duration(infinity), "0 min"},
        {"duration negative", Format::duration(-5), "0 min"},
        {"duration 0", Format::duration(0), "0 min"},
        {"duration 29.9", Format::duration(29.9), "< 1 min"},
        {"duration 30", Format::duration(30), "1 min"},
        {"duration 89", Format::duration(89), "1 min"},
        {"duration 90", Format::duration(90), "2 min"},
        {"duration 3569", Format::duration(3569), "59 min"},
        {"duration 3570", Format::duration(3570), "1 h 00 min"},
        {"duration 3900", Format::duration(3900), "1 h 05 min"},
        {"duration clamped to ten years", Format::duration(1e9), "87660 h 00 min"},
        {"delta 29.9", Format::durationDelta(29.9), "no change"},
        {"delta -29.9", Format::durationDelta(-29.9), "no change"},
        {"delta NaN", Format::durationDelta(nan), "no change"},
        {"delta infinity", Format::durationDelta(infinity), "no change"},
        {"delta -90", Format::durationDelta(-90), std::string(minus) + "2 min"},
        {"delta 30", Format::durationDelta(30), "+1 min"},
        {"delta 1500", Format::durationDelta(1500), "+25 min"},
        {"delta -7200", Format::durationDelta(-7200), std::string(minus) + "2 h 00 min"},
        {"count delta 0", Format::countDelta(0), "no change"},
        {"count delta -1", Format::countDelta(-1), std::string(minus) + "1 meeting"},
        {"count delta 2", Format::countDelta(2), "+2 meetings"},
        {"count delta of the most negative", Format::countDelta(std::numeric_limits<std::int64_t>::min()),
         std::string(minus) + "9223372036854775808 meetings"},
        {"meetings 0", Format::meetings(0), "0 meetings"},
        {"meetings 1", Format::meetings(1), "1 meeting"},
        {"meetings 5", Format::meetings(5), "5 meetings"},
        {"percent of a total of 0", Format::percent(5, 0), "0%"},
        {"percent of a negative total", Format::percent(5, -1), "0%"},
        {"percent of NaN", Format::percent(nan, 10), "0%"},
        {"percent 1 of 3", Format::percent(1, 3), "33%"},
        {"percent 1 of 8 rounds half away from zero", Format::percent(1, 8), "13%"},
        {"percent -1 of 8", Format::percent(-1, 8), "-13%"},
        {"percent all", Format::percent(7, 7), "100%"},
        {"percent of nothing", Format::percent(-0.001, 100), "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, c.expected);
        // Tells a wrong kind of minus apart from other differences, since the two signs are hard
        // to distinguish in a failure message. It compares with the expected text instead of
        // forbidding the hyphen, because "-13%" rightly contains one.
        EXPECT_EQ(c.text.find('-') != std::string::npos, c.expected.find('-') != std::string::npos)
            << "the minus sign is U+2212";
    }
}

// The same text is escaped differently depending on where it will stand. "# Retro" would open a
// heading at the start of a list item but is harmless in a table cell, "|" matters in a cell but
// not in running text, and a "#" at the end of a heading would be read as its closing mark.
// Escaping more than needed would also fail here, as "snake_case" and "#2 plan" must come out
// unchanged.
TEST(MeetingDigestMarkdownTest, Escaping) {
    // Man, woman and girl tied into one emoji by U+200D. That joiner is a format character, so
    // removing format characters wholesale would break the family into three people; the Persian
    // sample does the same job for U+200C.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    constexpr MarkdownPlace heading = MarkdownPlace::heading;
    constexpr MarkdownPlace item = MarkdownPlace::lineStart;
    constexpr MarkdownPlace inLine = MarkdownPlace::inLine;
    constexpr MarkdownPlace cell = MarkdownPlace::tableCell;
    // name, text, where it stands, escaped
    const std::tuple<const char*, std::string, MarkdownPlace, std::string> cases[] = {
        {"a leading number sign of a list item", "# Retro", item, "\\# Retro"},
        {"a leading number sign after white space", "  \n# Retro", item, "\\# Retro"},
        {"a number sign in a cell", "# Retro", cell, "# Retro"},
        {"a number sign before a word", "#2 plan", item, "#2 plan"},
        {"a number sign inside", "Plan #2", inLine, "Plan #2"},
        {"a closing number sign of the heading", "Retro #", heading, "Retro \\#"},
        {"a sentence", "We agreed on the Q1 budget (and hiring). Done!", cell,
         "We agreed on the Q1 budget (and hiring). Done!"},
        {"a numbered list item", "1. Follow up", item, "1\\. Follow up"},
        {"asterisks and brackets", "**Ship** [v2]", inLine, "\\*\\*Ship\\*\\* \\[v2\\]"},
        {"the other specials", "a\\*b `c` _d_ <e> f|g", inLine, "a\\\\\\*b \\`c\\` \\_d\\_ \\<e> f|g"},
        {"a word with underscores", "snake_case", inLine, "snake_case"},
        {"a line break", "first line\r\nsecond\u2029third", inLine, "first line second third"},
        {"a vertical bar in a cell", "left | right", cell, "left \\| right"},
        {"the joiners stay", "Budget " + family + " \u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645", inLine,
         "Budget " + family + " \u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645"},
        {"other format and control characters go", "Bud\uFEFFget\u202E plan\u0007", inLine, "Budget plan"},
        {"a title keeps its emoji sequence and loses the other format characters",
         "Budget " + family + "\uFEFF\u202E", heading, "Budget " + family},
        {"blank", " \t\n ", inLine, ""},
    };
    for (const auto& [name, text, place, escaped] : cases) {
        SCOPED_TRACE(name);
        // The qualified name calls the renderer's function, while the plain last argument is the
        // expected text bound by the loop.
        EXPECT_EQ(MeetingDigestMarkdownRenderer::escaped(text, place), escaped);
    }
}

// New York, weeks from Monday; dates in en_US.
MeetingDigestMarkdownRenderer renderer() {
    // The zone and locale are given explicitly, so the expected dates do not depend on the
    // settings of the machine that runs the tests.
    return MeetingDigestMarkdownRenderer(ZonedCalendar::gregorian("America/New_York"), icu::Locale("en_US"));
}

// A wall-clock time in New York. The calendar resolves the hour and the minutes are then added as
// elapsed seconds, so 10:55 is 10:00 plus 3300 s; this holds as long as no clock change falls
// within that hour.
Date newYork(int year, int month, int day, int hour = 0, int minute = 0) {
    return Date{ZonedCalendar::gregorian("America/New_York").date(year, month, day, hour).value().secondsSince1970 +
                minute * 60.0};
}

// The first year is left out when both ends lie in the same year and written when they differ.
// File names carry just the start date, in year-month-day order, and the kind of period selects
// "weekly" or "meeting" in titles and names.
TEST(MeetingDigestMarkdownTest, RangesTitlesAndFileNames) {
    const ZonedCalendar calendar = ZonedCalendar::gregorian("America/New_York");
    // 8 January 2025 is a Wednesday; its week starts on Monday the 6th.
    const auto jan6 = MeetingDigestPeriod::week(newYork(2025, 1, 8), calendar);
    // 1 January 2025 is a Wednesday too, but its Monday is 30 December 2024, which puts the two
    // ends in different years.
    const auto newYear = MeetingDigestPeriod::week(newYork(2025, 1, 1), calendar);
    const auto instant = MeetingDigestPeriod::custom(newYork(2025, 3, 4, 10), newYork(2025, 3, 4, 10));
    // The end is midnight at the start of 6 March and is itself excluded, so the last day shown is
    // the 5th.
    const auto custom = MeetingDigestPeriod::custom(newYork(2025, 3, 4, 10), newYork(2025, 3, 6));
    // name, period, range text, title, file name
    struct Case {
        const char* name;
        MeetingDigestPeriod period;
        const char* range;
        const char* title;
        const char* filename;
    };
    const Case cases[] = {
        {"a week inside one year", jan6, "Jan 6 \u2013 Jan 12, 2025", "Weekly digest \u00b7 Jan 6 \u2013 Jan 12, 2025",
         "Mirvak weekly digest 2025-01-06.md"},
        {"a week across New Year", newYear, "Dec 30, 2024 \u2013 Jan 5, 2025",
         "Weekly digest \u00b7 Dec 30, 2024 \u2013 Jan 5, 2025", "Mirvak weekly digest 2024-12-30.md"},
        {"a period without length", instant, "Mar 4 \u2013 Mar 4, 2025", "Meeting digest \u00b7 Mar 4 \u2013 Mar 4, 2025",
         "Mirvak meeting digest 2025-03-04.md"},
        {"a period ending at midnight ends the day before", custom, "Mar 4 \u2013 Mar 5, 2025",
         "Meeting digest \u00b7 Mar 4 \u2013 Mar 5, 2025", "Mirvak meeting digest 2025-03-04.md"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingDigestBuilder builder(calendar, 12, 600, 180);
        // No records are needed, because the range, title and file name expected here hold nothing
        // but the period.
        const MeetingDigest digest = builder.build(c.period, {});
        EXPECT_EQ(renderer().rangeText(c.period), c.range);
        EXPECT_EQ(renderer().title(digest), c.title);
        EXPECT_EQ(renderer().suggestedFilename(digest), c.filename);
    }
}

// A week without meetings still gets its comparison with the week before. The exact match also
// proves that no empty sections or tables slip in.
TEST(MeetingDigestMarkdownTest, AnEmptyWeekWritesOnlyTheHeadingAndTwoLines) {
    const ZonedCalendar calendar = ZonedCalendar::gregorian("America/New_York");
    const auto week = MeetingDigestPeriod::week(newYork(2025, 1, 6), calendar);
    // Thursday 2 January lies in the week of 30 December, so this meeting counts toward the
    // previous week alone. Its 5400 s are the "1 h 30 min" of the last line.
    MeetingDigestRecord previous(digestMeeting("P", "Old", newYork(2025, 1, 2, 9), lasting(5400)));
    // Must leave no trace in the document: the problem belongs to a meeting outside the digest's
    // own week.
    previous.problems = {"Summary could not be read: broken"};
    const MeetingDigest digest = MeetingDigestBuilder(calendar, 12, 600, 180).build(week, {previous});
    EXPECT_EQ(renderer().markdown(digest), "# Weekly digest \u00b7 Jan 6 \u2013 Jan 12, 2025\n"
                                           "\n"
                                           "No finished meetings were recorded this week.\n"
                                           "\n"
                                           "Previous week: 1 meeting, 1 h 30 min.\n");

    // A custom period says "this period" and "Previous period" where a week says "week". Its
    // previous period is the two days before 6 January, for which no record is passed, hence "0
    // meetings, 0 min."
    const auto custom = MeetingDigestPeriod::custom(newYork(2025, 1, 6), newYork(2025, 1, 8));
    const std::string markdown = renderer().markdown(MeetingDigestBuilder(calendar, 12, 600, 180).build(custom, {}));
    // Searches for the body alone, so the heading is not checked here. The leading line break
    // makes sure the sentence starts a line.
    EXPECT_NE(markdown.find("\nNo finished meetings were recorded this period.\n\nPrevious period: 0 meetings, 0 min.\n"),
              std::string::npos)
        << markdown;
}

// Three meetings in the week of 6 January 2025 in New York and two the
// week before, with a summary, moments, a missing transcript, a missing
// summary and a problem.
MeetingDigest threeMeetingWeek() {
    const ZonedCalendar calendar = ZonedCalendar::gregorian("America/New_York");
    // Runs from 10:00 to 10:50 on Monday. The summary is given without hasSummary, which the
    // record then sets to true by itself.
    MeetingDigestRecord budget(digestMeeting("A1", "Budget review", newYork(2025, 1, 6, 10), lasting(3000),
                                             MeetingProvider::zoom),
                               std::nullopt, "We agreed on the Q1 budget, and on hiring two people.");
    // The first text holds characters that Markdown would take as emphasis and a link. The second
    // marker has a label equal to its text.
    budget.moments = {MomentMarker{"M1", 1230, "Decision", "Ship *v2* on [Friday]"},
                      MomentMarker{"M2", 2400, "Hiring", "Hiring"}};
    budget.transcribedSourceIDs = std::set<std::string>{"application_audio", "mic"};
    budget.transcriptWordCount = 800;

    // Starts at 10:55, five minutes after the budget review ends. The "|" in the title would split
    // a table row if it were not escaped.
    MeetingDigestRecord design(digestMeeting("B2", "Design | sync", newYork(2025, 1, 6, 10, 55), lasting(1800),
                                             MeetingProvider::meet));
    // A blank label and a line break inside the text, both of which have to fit into one line of
    // Markdown.
    design.moments = {MomentMarker{"M1", 65, " ", "Follow up\nwith design"}};
    // Explicitly empty, unlike the two earlier meetings below, where the set is not assigned.
    design.transcribedSourceIDs = std::set<std::string>{};
    design.hasSummary = false;
    design.transcriptWordCount = 0;

    // The title begins with a number sign, which must not turn into a heading in the document.
    MeetingDigestRecord retro(digestMeeting("C3", "# Retro", newYork(2025, 1, 8, 15), lasting(3000)));
    retro.transcribedSourceIDs = std::set<std::string>{"application_audio", "mic"};
    retro.hasSummary = false;
    retro.transcriptWordCount = 300;
    retro.problems = {"Marked moments could not be read: The moments file is invalid or belongs to another meeting."};

    // Both earlier meetings fall in the week of 30 December 2024, across New Year, and add up to
    // 6300 s, or 1 h 45 min.
    const MeetingDigestRecord before1(digestMeeting("P1", "Planning", newYork(2024, 12, 31, 9), lasting(3600)));
    const MeetingDigestRecord before2(digestMeeting("P2", "Check-in", newYork(2025, 1, 2, 9), lasting(2700)));
    // The records go in out of order, and 7 January is a Tuesday, so neither sorted input nor the
    // week's first day is needed to get the right digest.
    return MeetingDigestBuilder(calendar, 2, 600, 180)
        .build(MeetingDigestPeriod::week(newYork(2025, 1, 7), calendar), {retro, before1, design, budget, before2});
}

TEST(MeetingDigestMarkdownTest, TheExportedDocumentOfAThreeMeetingWeek) {
    // MIRVAK_SOURCE_DIR and, below, MIRVAK_BINARY_DIR are macros that must be defined as string
    // literals when this test is compiled.
    const std::string golden = std::string(MIRVAK_SOURCE_DIR) + "/tests/MirvakCore/analytics/golden/weekly-digest.md";
    const std::string markdown = renderer().markdown(threeMeetingWeek());
    // Kept beside the test's other output, so a changed document can be read.
    std::ofstream(std::string(MIRVAK_BINARY_DIR) + "/weekly-digest.md", std::ios::binary) << markdown;
    // The copy is already complete at this point: its temporary stream closed at the end of that
    // statement, so the file is there even when the comparison fails. Binary mode keeps the line
    // ends as rendered.
    const std::string expected = test::readFile(golden);
    // Stops with a failure of its own when no golden text was read, instead of reporting the whole
    // document as a difference.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(markdown, expected);
}

} // namespace
} // namespace mirvak
