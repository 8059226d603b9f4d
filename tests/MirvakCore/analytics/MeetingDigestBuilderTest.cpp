/*
 * Builds meeting records in memory, runs MeetingDigestBuilder over them and compares the digest it
 * returns: which meetings count, how they are measured, ordered and summed, and what is quoted or
 * reported for them. Apart from the test of a custom period, the digests are for one shared week,
 * 6 to 13 January 2025, with the seven days before it as the previous period. The helpers fill in
 * what a test is not about, and the paths in the records need not exist. SCOPED_TRACE names the
 * failing case in the tables.
 */
#include "MirvakCore/analytics/MeetingDigestBuilder.h"
#include "tests/MirvakCore/analytics/DigestMeetings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace mirvak {
namespace {

using test::digestMeeting;
using test::lasting;
using test::segmentOf;
using Source = MeetingDigest::ExcerptSource;

// Weeks from Monday, English names, in UTC: 6 January 2025 is a Monday.
ZonedCalendar calendar() {
    return ZonedCalendar::make("UTC", "en_GB");
}

Date on(int day, int hour, int minute = 0) {
    // Minutes are added as seconds after the calendar has resolved the whole hour: on(7, 12, 20)
    // is 12:00 plus 1200 s.
    return Date{calendar().date(2025, 1, day, hour).value().secondsSince1970 + minute * 60.0};
}

// Half open, from Monday 6 January 00:00 up to but not including Monday 13 January 00:00.
const MeetingDigestPeriod week = MeetingDigestPeriod::week(on(6, 0), calendar());

MeetingDigestBuilder builder(std::int64_t highlightLimit = 12, double threshold = 600) {
    return MeetingDigestBuilder(calendar(), highlightLimit, threshold, 180);
}

// An empty title becomes "Meeting " and the id, while one of white space goes to the builder as it
// is. Both audio sources get a segment over the same time, so the meeting lasts `seconds`, not
// twice that.
MeetingDigestRecord record(const std::string& id, Date start, double seconds = 1800, const std::string& title = "",
                           std::optional<std::filesystem::path> directory = std::nullopt) {
    return MeetingDigestRecord(digestMeeting(id, title.empty() ? "Meeting " + id : title, start, lasting(seconds)),
                               std::move(directory));
}

MeetingDigestRecord withState(MeetingDigestRecord value, SessionState state) {
    value.meeting.state = state;
    return value;
}

MeetingDigestRecord withMoments(MeetingDigestRecord value, std::vector<MomentMarker> moments) {
    value.moments = std::move(moments);
    return value;
}

std::vector<std::string> idsOf(const MeetingDigest& digest) {
    std::vector<std::string> ids;
    for (const auto& row : digest.meetings) {
        ids.push_back(row.meetingID + "=" + row.title);
    }
    return ids;
}

TEST(MeetingDigestBuilderTest, WhichMeetingsCountAndHowTheyAreMeasured) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each segment breaks one rule: a NaN start, a negative start, a negative duration, an
    // infinite duration, and an end that overflows, as 1e308 + 1e308 is beyond the largest double.
    // The duration is then 0, yet the meeting keeps its row.
    const Meeting damaged = digestMeeting("D", "Damaged", on(7, 9),
                                          {segmentOf("mic", nan, 10), segmentOf("mic", -1, 10), segmentOf("mic", 5, -1),
                                           segmentOf("mic", 0, infinity), segmentOf("mic", 1e308, 1e308)});
    // The NaN segment is dropped with its 5000 s. The others end at 100 + 200 = 300 and 250 + 20 =
    // 270; the duration is the latest end, 300, not the sum of the lengths, 220.
    const Meeting mixed = digestMeeting("X", "Mixed", on(7, 10),
                                        {segmentOf("mic", nan, 5000), segmentOf("application_audio", 100, 200),
                                         segmentOf("mic", 250, 20)});
    // name, records in input order, rows ("id=title") of the week, and a
    // further check of the digest
    struct Case {
        const char* name;
        std::vector<MeetingDigestRecord> records;
        std::vector<std::string> rows;
        std::function<void(const MeetingDigest&)> check;
    };
    // Of the three records with id A, the trashed one does not reserve the id, the second supplies
    // the 1800 s and the third is a duplicate. T4 counts because /lib/.trash/../t4 leads back out
    // of the trash, so the path has to be normalised before its components are compared. T5 is
    // left out because its own folder is named .trash.
    const Case cases[] = {
        {"the first eligible record of an id counts; one in the trash claims nothing",
         {record("A", on(7, 9), 3600, "Trashed", "/lib/.trash/a"), record("A", on(7, 9), 1800, "Live", "/lib/a"),
          record("A", on(7, 9), 900, "Later copy", "/lib/a2")},
         {"A=Live"},
         [](const MeetingDigest& d) { EXPECT_EQ(d.current.duration, 1800); }},
        {"only a component named exactly .trash is the trash",
         {record("T1", on(7, 9), 60, "", "/lib/.trash/t1"), record("T2", on(7, 10), 60, "", "/lib/Trash/t2"),
          record("T3", on(7, 11), 60, "", "/lib/.trash2/t3"), record("T4", on(7, 12), 60, "", "/lib/.trash/../t4"),
          record("T5", on(7, 13), 60, "", "/lib/a/.trash")},
         {"T2=Meeting T2", "T3=Meeting T3", "T4=Meeting T4"},
         {}},
        {"recording and paused meetings never count, incomplete ones do",
         {withState(record("R", on(7, 9)), SessionState::recording),
          withState(record("P", on(7, 10)), SessionState::paused),
          withState(record("I", on(7, 11)), SessionState::incomplete)},
         {"I=Meeting I"},
         {}},
        {"the start belongs to the week, the end to the next one",
         {record("End", week.end), record("Start", week.start), record("Last", Date{week.end.secondsSince1970 - 1})},
         {"Start=Meeting Start", "Last=Meeting Last"},
         [](const MeetingDigest& d) { EXPECT_EQ(d.previous.count, 0); }},
        {"rows run by start, then by id",
         {record("B", on(8, 9)), record("C", on(7, 9)), record("A", on(8, 9))},
         {"C=Meeting C", "A=Meeting A", "B=Meeting B"},
         {}},
        {"segments with bad values are left out of the duration",
         {MeetingDigestRecord(damaged), MeetingDigestRecord(mixed)},
         {"D=Damaged", "X=Mixed"},
         [](const MeetingDigest& d) {
             EXPECT_EQ(d.meetings[0].duration, 0);
             EXPECT_EQ(d.meetings[1].duration, 300);
             EXPECT_EQ(d.current, (MeetingDigest::Totals{2, 300}));
         }},
        {"a title of white space is untitled; titles are collapsed",
         {record("U", on(7, 9), 60, " \t\n "), record("V", on(7, 10), 60, "  Budget\n\nreview\u2028 ")},
         {"U=Untitled meeting", "V=Budget review"},
         {}},
        {"an empty week after a busy one",
         {record("P1", on(1, 9), 3600), record("P2", on(2, 9), 1800), record("Old", on(1, 9), 60),
          record("Older", Date{on(6, 0).secondsSince1970 - 8 * 86'400.0})},
         {},
         [](const MeetingDigest& d) {
             EXPECT_TRUE(d.isEmpty());
             // The meetings of 1 and 2 January give 3600 + 1800 + 60 = 5460 s. "Older" starts
             // eight days before 6 January, one day ahead of the previous week, and counts
             // nowhere.
             EXPECT_EQ(d.previous, (MeetingDigest::Totals{3, 5460}));
             EXPECT_EQ(d.countDelta(), -3);
             EXPECT_EQ(d.durationDelta(), -5460);
             // The average of no meetings is 0, not the NaN that 0 / 0 would give.
             EXPECT_EQ(d.averageDuration(), 0);
             EXPECT_FALSE(d.busiestDay);
             EXPECT_FALSE(d.longestMeeting);
             EXPECT_TRUE(d.providers.empty());
             // A failed ASSERT returns from this lambda only, which protects the indexing below
             // while the loop over the cases goes on. Both lists keep seven entries even when the
             // week is empty.
             ASSERT_EQ(d.weekdays.size(), 7u);
             ASSERT_EQ(d.days.size(), 7u);
             for (const auto& day : d.days) {
                 EXPECT_EQ(day.count, 0);
             }
             EXPECT_EQ(d.days[0].day, on(6, 0));
             EXPECT_EQ(d.days[6].day, on(12, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingDigest digest = builder().build(week, c.records);
        EXPECT_EQ(idsOf(digest), c.rows);
        EXPECT_EQ(digest.current.count, static_cast<std::int64_t>(c.rows.size()));
        if (c.check) {
            c.check(digest);
        }
    }
}

// A meeting counts when it starts less than the threshold after the latest end so far, which need
// not be the end of the meeting just before it. One from 9:00 to 12:00 covers those at 10:00 and
// 11:00, so both count; measured from the 10:15 end, the one at 11:00 would be 2700 s away and be
// missed.
TEST(MeetingDigestBuilderTest, BackToBackIsMeasuredAgainstTheLatestEnd) {
    // name, meetings (start hour:minute on 7 January, length in minutes),
    // threshold in seconds, back-to-back count
    struct Meet {
        int hour;
        int minute;
        double minutes;
    };
    struct Case {
        const char* name;
        std::vector<Meet> meetings;
        double threshold;
        std::int64_t count;
    };
    // The comparison is strict: 10:50 to 11:00 is exactly 600 s and does not count. With a
    // threshold of 0, the meeting at 10:50 has a gap of 0 and does not count either, while the one
    // at 10:55 starts 300 s before the 11:00 end and does.
    const Case cases[] = {
        {"five minutes after the end", {{10, 0, 50}, {10, 55, 30}}, 600, 1},
        {"exactly the threshold after", {{10, 0, 50}, {11, 0, 30}}, 600, 0},
        {"starting during the previous meeting", {{10, 0, 50}, {10, 30, 10}}, 600, 1},
        {"a long meeting then two short ones inside it", {{9, 0, 180}, {10, 0, 15}, {11, 0, 10}}, 600, 2},
        {"after the long meeting's end, not the short one's", {{9, 0, 180}, {10, 0, 15}, {12, 20, 10}}, 600, 1},
        {"a threshold of 0 counts only overlaps", {{10, 0, 50}, {10, 50, 10}, {10, 55, 10}}, 0, 1},
        {"a single meeting", {{10, 0, 50}}, 600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MeetingDigestRecord> records;
        for (std::size_t i = 0; i < c.meetings.size(); ++i) {
            const Meet& m = c.meetings[i];
            records.push_back(record("M" + std::to_string(i), on(7, m.hour, m.minute), m.minutes * 60));
        }
        const MeetingDigest digest = builder(12, c.threshold).build(week, records);
        EXPECT_EQ(digest.backToBackCount, c.count);
        EXPECT_EQ(digest.backToBackThreshold, c.threshold);
    }
}

TEST(MeetingDigestBuilderTest, TotalsByApplicationWeekdayAndDay) {
    auto zoom = [](const std::string& id, Date start, double seconds) {
        return MeetingDigestRecord(digestMeeting(id, id, start, lasting(seconds), MeetingProvider::zoom));
    };
    auto teams = [](const std::string& id, Date start, double seconds) {
        return MeetingDigestRecord(digestMeeting(id, id, start, lasting(seconds), MeetingProvider::teams));
    };
    // M1 and M2 carry no detection and so are grouped as manual. "Prev", on 3 January, adds its 60
    // s to the previous week only.
    const MeetingDigest digest = builder().build(
        week, {zoom("Z1", on(7, 9), 1800), teams("T1", on(7, 11), 1800), record("M1", on(9, 9), 1200),
               record("M2", on(9, 15), 600), zoom("Z2", on(12, 23), 600), record("Prev", on(3, 9), 60)});

    std::vector<std::string> providers;
    for (const auto& total : digest.providers) {
        providers.push_back(std::string(total.id()) + ":" + std::to_string(total.count) + ":" +
                            std::to_string(static_cast<int>(total.duration)));
    }
    // Zoom has the most time; Manual and Teams tie on time and are ordered
    // by count, Manual (two meetings) first.
    EXPECT_EQ(providers, (std::vector<std::string>{"zoom:2:2400", "manual:2:1800", "teams:1:1800"}));

    ASSERT_EQ(digest.weekdays.size(), 7u);
    const std::vector<std::string> names{"Monday", "Tuesday", "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(digest.weekdays[i].name, names[i]);
        // Weekdays are numbered from Sunday = 1, while the list runs from Monday: index 0 gives 1
        // % 7 + 1 = 2 and index 6 gives 7 % 7 + 1 = 1.
        EXPECT_EQ(digest.weekdays[i].weekday, static_cast<int>((i + 1) % 7 + 1));
    }
    EXPECT_EQ(digest.weekdays[0].shortName, "Mon");
    EXPECT_EQ(digest.weekdays[1].count, 2); // Tuesday
    EXPECT_EQ(digest.weekdays[1].duration, 3600);
    EXPECT_EQ(digest.weekdays[3].count, 2); // Thursday
    EXPECT_EQ(digest.weekdays[6].count, 1); // Sunday, 23:00

    ASSERT_EQ(digest.days.size(), 7u);
    EXPECT_EQ(digest.days[1], (MeetingDigest::DayTotal{on(7, 0), 2, 3600}));
    EXPECT_EQ(digest.days[2], (MeetingDigest::DayTotal{on(8, 0), 0, 0}));
    // Tuesday and Thursday have two meetings each, so time decides, 3600 s against 1800 s.
    EXPECT_EQ(digest.busiestDay, (MeetingDigest::DayTotal{on(7, 0), 2, 3600}));
    ASSERT_TRUE(digest.longestMeeting);
    EXPECT_EQ(digest.longestMeeting->meetingID, "Z1"); // ties with T1, which starts later
    EXPECT_EQ(digest.previous, (MeetingDigest::Totals{1, 60}));
}

// In the first digest both days have 1800 s, and the two meetings of the 8th beat the one of the
// 7th. In the second, time and count both tie; the later day is passed first, so input order
// cannot be what picks the 8th.
TEST(MeetingDigestBuilderTest, ABusiestDayTieGoesToMoreMeetingsThenTheEarlierDay) {
    const MeetingDigest fewer = builder().build(
        week, {record("A", on(7, 9), 1800), record("B", on(8, 9), 900), record("C", on(8, 10), 900)});
    EXPECT_EQ(fewer.busiestDay->day, on(8, 0));
    const MeetingDigest earlier = builder().build(week, {record("B", on(9, 9), 900), record("A", on(8, 9), 900)});
    EXPECT_EQ(earlier.busiestDay->day, on(8, 0));
}

TEST(MeetingDigestBuilderTest, DaysOfACustomPeriodOfEightCalendarDays) {
    // This is seven times 24 hours, but running from 10:00 to 10:00 it touches eight calendar
    // days, so two Mondays get an entry each. An entry is keyed by its day's midnight, which for
    // the first one lies before the period's start.
    const auto period = MeetingDigestPeriod::custom(on(6, 10), on(13, 10));
    const MeetingDigest digest = builder().build(period, {record("A", on(13, 9))});
    ASSERT_EQ(digest.days.size(), 8u);
    EXPECT_EQ(digest.days.front().day, on(6, 0));
    EXPECT_EQ(digest.days.back().day, on(13, 0));
    EXPECT_EQ(digest.days.back().count, 1);
    EXPECT_EQ(calendar().weekday(digest.days.back().day), 2);
    EXPECT_EQ(digest.previousPeriod, MeetingDigestPeriod::custom(Date{on(6, 10).secondsSince1970 - 7 * 86'400.0},
                                                                 on(6, 10)));
}

MomentMarker moment(const std::string& id, double offset, const std::string& title, const std::string& note = "") {
    return MomentMarker{id, offset, title, note};
}

TEST(MeetingDigestBuilderTest, HighlightsComeFromMarkedMoments) {
    // The meetings are passed latest first, and m2 and m1 share the offset 725, so start, offset
    // and then id have to give the order. Of Beta's five moments, "blank" has no text, and "neg"
    // and "nan" have no usable offset, which leaves two. Alpha's offset of 4000 lies past its 3600
    // s and is kept.
    const auto records = std::vector<MeetingDigestRecord>{
        withMoments(record("B", on(8, 9), 3600, "Beta"),
                    {moment("m2", 725, "  ", "Decide\n on budget"), moment("m1", 725, "Kick-off"),
                     moment("blank", 30, " ", "\n"), moment("neg", -1, "Before the start"),
                     moment("nan", std::numeric_limits<double>::quiet_NaN(), "Nowhere")}),
        withMoments(record("A", on(7, 9), 3600, "Alpha"), {moment("m1", 4000, "Wrap up", "Wrap up")}),
    };
    const MeetingDigest digest = builder().build(week, records);
    ASSERT_EQ(digest.highlights.size(), 3u);
    // The meeting's id is part of the highlight's id because both meetings have an m1.
    EXPECT_EQ(digest.highlights[0].id(), "A/m1");
    EXPECT_EQ(digest.highlights[0].timestamp(), "1:06:40");
    EXPECT_EQ(digest.highlights[1].id(), "B/m1");
    EXPECT_EQ(digest.highlights[1].meetingTitle, "Beta");
    EXPECT_EQ(digest.highlights[2].id(), "B/m2");
    // A blank title is replaced by one made from the offset: 725 = 12 * 60 + 5, without an hours
    // part.
    EXPECT_EQ(digest.highlights[2].title, "Moment at 12:05");
    EXPECT_EQ(digest.highlights[2].note, "Decide on budget");
    EXPECT_EQ(digest.omittedHighlightCount, 0);
    // The row counts the marked moments as given, including the three that yield no highlight.
    EXPECT_EQ(digest.meetings[1].momentCount, 5);

    // name, limit, highlights kept, omitted
    const std::tuple<const char*, std::int64_t, std::size_t, std::int64_t> limits[] = {
        {"a limit of 0 keeps none", 0, 0, 3},
        {"a limit below the count", 2, 2, 1},
        {"a negative limit counts as 0", -5, 0, 3},
    };
    for (const auto& [name, limit, kept, omitted] : limits) {
        SCOPED_TRACE(name);
        const MeetingDigest limited = builder(limit).build(week, records);
        EXPECT_EQ(limited.highlights.size(), kept);
        EXPECT_EQ(limited.omittedHighlightCount, omitted);
    }
}

TEST(MeetingDigestBuilderTest, ExcerptsCutAtAWordAndTrimPunctuation) {
    // Three emoji linked by two zero-width joiners are five code points but one grapheme cluster.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // name, text, limit, excerpt
    struct Case {
        const char* name;
        std::string text;
        std::int64_t limit;
        std::optional<std::string> excerpt;
    };
    // A longer text is cut to `limit` characters, taken back to the last space in them and trimmed
    // of punctuation at both ends; the ellipsis comes on top of the limit. With 22, "Plans:
    // budget, hiring;" goes back to "Plans: budget," and loses its comma. With 11, "hello world"
    // ends in a whole word that is dropped all the same. A text without a space is cut hard, to 20
    // of its 30 letters.
    const Case cases[] = {
        {"a sentence", "The quick brown fox jumps over the lazy dog", 20, "The quick brown fox\u2026"},
        {"a single long word", std::string(30, 'x'), 20, std::string(20, 'x') + "\u2026"},
        {"a text within the limit", "Hello, world", 20, "Hello, world"},
        {"exactly the limit", "Hello, world", 12, "Hello, world"},
        {"only spaces and line breaks", "  \n\t\u2028 ", 20, std::nullopt},
        {"a cut at the end of a word drops it too", "hello world again", 11, "hello\u2026"},
        {"punctuation at the cut is trimmed", "Plans: budget, hiring; travel", 22, "Plans: budget\u2026"},
        {"a leading quotation mark goes as well", "\u201cQuote\u201d and more words here", 20, "Quote\u201d and more\u2026"},
        {"white space is collapsed first", "  a\n\nb   c  ", 20, "a b c"},
        {"characters are grapheme clusters", family + family + " ab cd", 6, family + family + " ab\u2026"},
        {"a prefix of punctuation alone", "... ,,,, words", 6, "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits 6, 11 and 12 apply as given: the floor of 20 belongs to the constructor's
        // excerptLength, not to this static function.
        EXPECT_EQ(MeetingDigestBuilder::excerpt(c.text, c.limit), c.excerpt);
    }
}

TEST(MeetingDigestBuilderTest, ARowsExcerptIsTheSummaryElseTheFirstMomentWithText) {
    // name, summary, moments, excerpt, source
    struct Case {
        const char* name;
        std::optional<std::string> summary;
        std::vector<MomentMarker> moments;
        std::optional<std::string> excerpt;
        std::optional<Source> source;
    };
    // In the third case the moment at 1 s has no text and is passed over, and the one at 10 s
    // beats the one at 50 s although it is listed later. The source is `note` even where the title
    // is quoted.
    const Case cases[] = {
        {"the summary", "We agreed on the plan.", {moment("m1", 5, "Title", "Note")}, "We agreed on the plan.", Source::summary},
        {"a blank summary gives way to a note", " \n ", {moment("m1", 5, "Title", "Note text")}, "Note text", Source::note},
        {"the earliest moment with text; its title when the note is blank",
         std::nullopt,
         {moment("late", 50, "Late", "Later note"), moment("blank", 1, " ", " "), moment("early", 10, "Early title")},
         "Early title",
         Source::note},
        {"nothing to quote", std::nullopt, {moment("blank", 1, " ", "")}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingDigestRecord value = withMoments(record("A", on(7, 9)), c.moments);
        value.summary = c.summary;
        const MeetingDigest digest = builder().build(week, {value});
        ASSERT_EQ(digest.meetings.size(), 1u);
        EXPECT_EQ(digest.meetings[0].excerpt, c.excerpt);
        EXPECT_EQ(digest.meetings[0].excerptSource, c.source);
    }
}

TEST(MeetingDigestBuilderTest, MissingTranscriptsAndSummaries) {
    using Sources = std::optional<std::set<std::string>>;
    // name, transcribed sources, hasSummary, words, missing transcript, missing summary (both false: not listed)
    struct Case {
        const char* name;
        Sources transcribed;
        std::optional<bool> hasSummary;
        std::optional<std::int64_t> words;
        bool transcript;
        bool summary;
    };
    // An unset optional means "not known" and is not reported as missing. A missing summary is
    // reported only when there are words to summarise and no transcript is missing, so the fourth
    // case lists just the transcript although hasSummary is false. Both sources are expected there
    // because record() gives each of them a segment.
    const Case cases[] = {
        {"transcripts not examined, no summary, 120 words", std::nullopt, false, 120, false, true},
        {"no summary but no words either", std::nullopt, false, 0, false, false},
        {"summary not established", std::nullopt, std::nullopt, 120, false, false},
        {"one expected source without a transcript", std::set<std::string>{"application_audio"}, false, 120, true,
         false},
        {"every expected source transcribed", std::set<std::string>{"application_audio", "mic"}, true, 120, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingDigestRecord value = record("A", on(7, 9), 60, "Sync");
        value.transcribedSourceIDs = c.transcribed;
        value.hasSummary = c.hasSummary;
        value.transcriptWordCount = c.words;
        const MeetingDigest digest = builder().build(week, {value});
        if (!c.transcript && !c.summary) {
            EXPECT_TRUE(digest.missing.empty());
            continue;
        }
        ASSERT_EQ(digest.missing.size(), 1u);
        EXPECT_EQ(digest.missing[0], (MeetingDigest::Missing{"A", "Sync", on(7, 9), c.transcript, c.summary}));
    }
    // A source that recorded nothing is not expected to have a transcript.
    Meeting micOnly = digestMeeting("B", "Mic only", on(7, 9), {segmentOf("mic", 0, 60)});
    // The meeting still declares application_audio as a source, but only mic has a segment.
    EXPECT_EQ(MeetingDigestBuilder::expectedTranscriptSources(micOnly), std::vector<std::string>{"mic"});
}

// Problems keep their order and get the meeting's title in front. The meeting of 1 January serves
// the comparison totals only, so its problem is not passed on.
TEST(MeetingDigestBuilderTest, ProblemsOfTheWeeksMeetingsCarryTheirTitles) {
    MeetingDigestRecord current = record("A", on(7, 9), 60, "Sync");
    current.problems = {"Summary could not be read: broken", "Transcripts could not be read: gone"};
    MeetingDigestRecord previous = record("P", on(1, 9), 60, "Old");
    previous.problems = {"Summary could not be read: old"};
    const MeetingDigest digest = builder().build(week, {previous, current});
    EXPECT_EQ(digest.problems, (std::vector<std::string>{"Sync: Summary could not be read: broken",
                                                         "Sync: Transcripts could not be read: gone"}));
}

TEST(MeetingDigestBuilderTest, SumsStopAtTheLargestFiniteNumber) {
    // Three quarters of the largest double is finite, so each segment is valid, but two of them
    // add up to 1.5 times the maximum, which would be infinity. The sum has to stop at the maximum
    // in both the period's and the application's total.
    const double huge = std::numeric_limits<double>::max() / 2 + std::numeric_limits<double>::max() / 4;
    const MeetingDigest digest =
        builder().build(week, {MeetingDigestRecord(digestMeeting("A", "A", on(7, 9), {segmentOf("mic", 0, huge)})),
                               MeetingDigestRecord(digestMeeting("B", "B", on(7, 10), {segmentOf("mic", 0, huge)}))});
    EXPECT_EQ(digest.current.duration, std::numeric_limits<double>::max());
    EXPECT_EQ(digest.providers.at(0).duration, std::numeric_limits<double>::max());
}

TEST(MeetingDigestBuilderTest, TheInitialiserClampsTheLimits) {
    // The highlight limit rises from -3 to 0 and the excerpt length from 5 to 20, but the
    // threshold stays negative. With the strict comparison, -10 counts only meetings that overlap
    // by more than 10 s.
    const MeetingDigestBuilder clamped(calendar(), -3, -10, 5);
    EXPECT_EQ(clamped.highlightLimit, 0);
    EXPECT_EQ(clamped.excerptLength, 20);
    EXPECT_EQ(clamped.backToBackThreshold, -10);
}

} // namespace
} // namespace mirvak
