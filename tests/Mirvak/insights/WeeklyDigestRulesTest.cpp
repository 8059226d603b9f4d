// The weekly digest page's decisions without a display: the tiles, the
// charts' units, scales and share bars, enabling, the width class and the
// rows' texts.
#include "Mirvak/insights/DigestChartRules.h"
#include "Mirvak/insights/WeeklyDigestRules.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvak::test {
namespace {

using Rules = WeeklyDigestRules;
using Charts = DigestChartRules;

// Pinned so that grouping marks and decimal points in the expected texts don't change with the
// locale of the machine that runs the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// UTC has no offset and no clock changes, so a date built with this calendar falls on the same
// weekday when the rules read it back.
ZonedCalendar calendar() { return ZonedCalendar::make("UTC", "en_US"); }

// Sets only the two periods' counts and durations, the latter in seconds. Busiest day,
// back-to-back count, longest meeting and the list of days keep their defaults, so a test that
// needs them fills them in afterwards.
MeetingDigest totals(std::int64_t count, double duration, std::int64_t previousCount, double previousDuration) {
    MeetingDigest digest;
    digest.current = {count, duration};
    digest.previous = {previousCount, previousDuration};
    return digest;
}

// Durations show in whole minutes, and the change has to agree with its arrow: 20 s more reads as
// no change and has no arrow, while 30 s more counts as +1 min and points up. A drop is written
// with the real minus sign U+2212, not a hyphen: 1,800 - 9,300 = -7,500 s, which is 125 min or 2 h
// 05 min.
TEST(WeeklyDigestRules, TheMeetingsAndTotalTimeTilesCompareWithTheWeekBefore) {
    // digest; the two tiles' values, details and arrows
    struct Case {
        const char* name;
        MeetingDigest digest;
        std::string meetingsDetail;
        std::string meetingsArrow;
        std::string timeValue;
        std::string timeDetail;
        std::string timeArrow;
    };
    // The last two rows hold the ends of the rounding. A total above zero but under half a minute
    // reads "< 1 min" instead of 0 min, and 3,599 s is 59.98 min, which must carry over into "1 h
    // 00 min" and not stop at 60 min.
    const Case cases[] = {
        {"5 after 3, 20 s longer", totals(5, 3'620, 3, 3'600), "+2 meetings vs last week", "arrow.up.right",
         "1 h 00 min", "no change vs last week", ""},
        {"5 after 6, exactly 30 s longer", totals(5, 3'630, 6, 3'600), "\u22121 meeting vs last week",
         "arrow.down.right", "1 h 01 min", "+1 min vs last week", "arrow.up.right"},
        {"5 after 5, 2 h 05 min shorter", totals(5, 1'800, 5, 9'300), "no change vs last week", "", "30 min",
         "\u22122 h 05 min vs last week", "arrow.down.right"},
        {"20 s in all", totals(1, 20, 0, 0), "+1 meeting vs last week", "arrow.up.right", "< 1 min",
         "no change vs last week", ""},
        {"3,599 s rounds to the hour", totals(1, 3'599, 1, 3'599), "no change vs last week", "", "1 h 00 min",
         "no change vs last week", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto tiles = Rules::tiles(each.digest, Theme{}, calendar(), english);
        // An assertion and not an expectation, because the lines below index up to tiles[3] and
        // would read past the end of a shorter list.
        ASSERT_EQ(tiles.size(), 4u);
        EXPECT_EQ(tiles[0].title, "Meetings");
        // std::to_string adds no grouping marks, so this comparison holds only for counts below
        // 1,000; the grouped form has its own test.
        EXPECT_EQ(tiles[0].value, std::to_string(each.digest.current.count));
        EXPECT_EQ(tiles[0].detail, each.meetingsDetail);
        // An unchanged figure must give an empty symbol, so trendSymbol is called for it too.
        EXPECT_EQ(Rules::trendSymbol(tiles[0].trend), each.meetingsArrow);
        EXPECT_EQ(tiles[1].title, "Total Time");
        EXPECT_EQ(tiles[1].value, each.timeValue);
        EXPECT_EQ(tiles[1].detail, each.timeDetail);
        EXPECT_EQ(Rules::trendSymbol(tiles[1].trend), each.timeArrow);
        // Only the first two tiles may show an arrow.
        EXPECT_FALSE(tiles[2].trend);
        EXPECT_FALSE(tiles[3].trend);
    }
}

TEST(WeeklyDigestRules, AverageLengthAndBusiestDay) {
    const ZonedCalendar utc = calendar();
    // 5,400 s over 3 meetings gives the 30 min average. The busiest day below holds 7,500 s, more
    // than this total: the tile shows the day's own figures and doesn't derive them from the
    // week's.
    MeetingDigest busy = totals(3, 5'400, 0, 0);
    busy.backToBackCount = 2;
    // Tuesday 7 January 2025.
    busy.busiestDay = MeetingDigest::DayTotal{utc.date(2025, 1, 7).value(), 3, 7'500};
    MeetingDigest single = totals(1, 600, 0, 0);
    single.busiestDay = MeetingDigest::DayTotal{utc.date(2025, 1, 10).value(), 1, 600};
    // digest; Average Length value and detail; Busiest Day value and detail
    struct Case {
        const char* name;
        MeetingDigest digest;
        std::string average;
        std::string averageDetail;
        std::string busiest;
        std::string busiestDetail;
    };
    // The empty week has a count of 0, so the average must come out as "0 min" without dividing by
    // it. Exactly zero reads "0 min", not "< 1 min", and an unset busiest day becomes a dash.
    const Case cases[] = {
        {"back-to-back meetings on a busy Tuesday", busy, "30 min", "2 back-to-back", "Tuesday",
         "3 meetings \u00B7 2 h 05 min"},
        {"one meeting", single, "10 min", "No back-to-back meetings", "Friday", "1 meeting \u00B7 10 min"},
        {"an empty week", totals(0, 0, 4, 10'800), "0 min", "No back-to-back meetings", "\u2014", "No meetings yet"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto tiles = Rules::tiles(each.digest, Theme{}, utc, english);
        ASSERT_EQ(tiles.size(), 4u);
        EXPECT_EQ(tiles[2].title, "Average Length");
        EXPECT_EQ(tiles[2].value, each.average);
        EXPECT_EQ(tiles[2].detail, each.averageDetail);
        EXPECT_EQ(tiles[3].title, "Busiest Day");
        EXPECT_EQ(tiles[3].value, each.busiest);
        EXPECT_EQ(tiles[3].detail, each.busiestDetail);
    }
}

// The expected tints are read back from the theme passed in, so this fixes which palette slot a
// tile uses, not the colour itself. The slots 1, 4 and 2 don't follow the tile order.
TEST(WeeklyDigestRules, TileCountsAreGroupedAndTintedFromTheTheme) {
    Theme ocean;
    ocean.selection = Theme::Selection::ocean;
    const auto tiles = Rules::tiles(totals(1'234, 60, 0, 0), ocean, calendar(), english);
    EXPECT_EQ(tiles[0].value, "1,234");
    EXPECT_EQ(tiles[0].tint, ocean.accent());
    EXPECT_EQ(tiles[1].tint, ocean.paletteColor(1));
    EXPECT_EQ(tiles[2].tint, ocean.paletteColor(4));
    EXPECT_EQ(tiles[3].tint, ocean.paletteColor(2));
}

// The name and its short form are placeholders; the checks here depend on the duration and the
// count.
MeetingDigest::WeekdayTotal weekday(int day, double duration, std::int64_t count = 1) {
    return {day, "Day", "D", count, duration};
}

// One unit serves the whole chart and switches to hours at 7,200 s inclusive. The top of the scale
// is the busiest bar in that unit but at least 1, so an empty chart still has a height. Marks
// start at 0 and stay within the top: for 119 min the steps of 50 end at 100.
TEST(DigestChartRules, TheUnitScaleAndAxisFollowTheBusiestWeekday) {
    // busiest weekday's seconds; hours?; its bar; scale top; axis labels
    struct Case {
        const char* name;
        double busiest;
        bool hours;
        double bar;
        double top;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"1 h 59 min stays in minutes", 7'140, false, 119, 119, {"0m", "50m", "100m"}},
        {"exactly 2 h is in hours", 7'200, true, 2, 2, {"0h", "1h", "2h"}},
        {"4 h 30 min", 16'200, true, 4.5, 4.5, {"0h", "2h", "4h"}},
        {"20 s still spans one minute", 20, false, 20.0 / 60, 1, {"0m", "0.5m", "1m"}},
        {"no time at all", 0, false, 0, 1, {"0m", "0.5m", "1m"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The unit must come from the largest day, not the sum: in the first case 7,140 + 3,570 =
        // 10,710 s is well over two hours, yet the chart stays in minutes. The largest value sits
        // in the middle, so taking the first or last entry would fail.
        const std::vector<MeetingDigest::WeekdayTotal> week{weekday(1, 0, 0), weekday(2, each.busiest),
                                                            weekday(3, each.busiest / 2)};
        const bool hours = Charts::usesHours(week);
        EXPECT_EQ(hours, each.hours);
        // The flag from usesHours is handed on to the bar, the scale and the labels; mixing units
        // between them would draw bars that don't match the axis.
        EXPECT_DOUBLE_EQ(Charts::barValue(each.busiest, hours), each.bar);
        EXPECT_DOUBLE_EQ(Charts::scaleTop(week, hours), each.top);
        std::vector<std::string> labels;
        for (double mark : Charts::axisMarks(Charts::scaleTop(week, hours))) {
            labels.push_back(Charts::axisLabel(mark, hours, english));
        }
        EXPECT_EQ(labels, each.labels);
    }
    // A decimal appears only when the mark has one, and its separator follows the locale, hence
    // the comma in German.
    EXPECT_EQ(Charts::axisLabel(1.5, true, english), "1.5h");
    EXPECT_EQ(Charts::axisLabel(30, false, english), "30m");
    EXPECT_EQ(Charts::axisLabel(1.5, true, QLocale(QLocale::German, QLocale::Germany)), "1,5h");
}

TEST(DigestChartRules, TheSubtitleCountsTheDaysWithMeetings) {
    MeetingDigest digest = totals(2, 20, 0, 0);
    // Three days are listed but one has meetings, so the text must count days with a count above
    // zero and not the entries.
    digest.days = {{Date{0}, 0, 0}, {Date{86'400}, 2, 20}, {Date{172'800}, 0, 0}};
    EXPECT_EQ(Charts::summaryText(digest), "< 1 min across 1 day");
    // 12,000 s is 200 min, or 3 h 20 min. With meetings on the outer two days as well, the day
    // count rises from 1 to 3 and the word turns plural.
    digest.current.duration = 12'000;
    digest.days[0].count = 1;
    digest.days[2].count = 3;
    EXPECT_EQ(Charts::summaryText(digest), "3 h 20 min across 3 days");
    EXPECT_EQ(Charts::barValueText(weekday(2, 4'200, 2)), "2 meetings, 1 h 10 min");
}

// The width is the share of the total times the row's width, held between 4 px and the full row:
// 900 / 3,600 x 200 = 50, while 1 / 3,600 x 200 is about 0.06 and is raised to 4. A total of 0
// needs its own branch, since 600 / 0 is infinite in floating point and would otherwise be held at
// 200.
TEST(DigestChartRules, ShareBars) {
    // a provider's seconds; the period's; the width in 200 px
    struct Case {
        const char* name;
        double duration;
        double total;
        double width;
    };
    const Case cases[] = {
        {"no time of its own is still 4 px", 0, 3'600, 4},
        {"all of the period's time fills the row", 3'600, 3'600, 200},
        {"a quarter", 900, 3'600, 50},
        {"a share above the whole is held at it", 7'200, 3'600, 200},
        {"a period without time: every bar 4 px", 600, 0, 4},
        {"a tiny share is 4 px", 1, 3'600, 4},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_DOUBLE_EQ(Charts::shareBarWidth(each.duration, each.total, 200), each.width);
    }
    MeetingDigest::ProviderTotal zoom{MeetingDigestProvider::of(MeetingProvider::zoom), 3, 6'300};
    EXPECT_EQ(Charts::providerDetail(zoom), "3 meetings \u00B7 1 h 45 min");
}

// A colour belongs to the provider itself, not to its place in the list, so a provider keeps it
// from one period to the next.
TEST(DigestChartRules, ProviderColoursAreFixedPairsOfTheTheme) {
    Theme dark;
    dark.scheme = Theme::Scheme::dark;
    EXPECT_EQ(Charts::providerColor(MeetingDigestProvider::of(MeetingProvider::meet), dark),
              dark.named(Theme::Named::green));
    EXPECT_EQ(Charts::providerColor(MeetingDigestProvider::of(MeetingProvider::zoom), dark),
              dark.named(Theme::Named::blue));
    EXPECT_EQ(Charts::providerColor(MeetingDigestProvider::of(MeetingProvider::teams), dark),
              dark.named(Theme::Named::purple));
    EXPECT_EQ(Charts::providerColor(MeetingDigestProvider::manual(), dark), dark.named(Theme::Named::gray));
    // Shows that the dark blue differs from the default theme's, so the blue check above would
    // fail if the scheme were ignored.
    EXPECT_NE(dark.named(Theme::Named::blue), Theme{}.named(Theme::Named::blue));
}

// This Week is enabled whenever the shown period isn't the current one. Next Week depends on the
// end of the shown period instead: it may equal now, but one second later disables the button.
TEST(WeeklyDigestRules, EnablingAndTheWidthClass) {
    const ZonedCalendar utc = calendar();
    const Date now = utc.date(2025, 1, 8, 12).value();
    const MeetingDigestPeriod current = MeetingDigestPeriod::week(now, utc);
    const MeetingDigestPeriod previous = current.previous(utc);
    // shown period; This Week and Next Week enabled
    struct Case {
        const char* name;
        MeetingDigestPeriod shown;
        bool thisWeek;
        bool nextWeek;
    };
    const Case cases[] = {
        {"the current week", current, false, false},
        {"the week before", previous, true, true},
        {"a period reaching past now", MeetingDigestPeriod::custom(previous.start, Date{now.secondsSince1970 + 1}),
         true, false},
        {"a period ending exactly now", MeetingDigestPeriod::custom(previous.start, now), true, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Rules::canShowThisWeek(each.shown, current), each.thisWeek);
        EXPECT_EQ(Rules::canShowNextWeek(each.shown, now), each.nextWeek);
    }
    EXPECT_FALSE(Rules::canCopy(false));
    EXPECT_TRUE(Rules::canCopy(true));
    EXPECT_FALSE(Rules::canExport(false, false));
    // The second flag blocks the export even when the first one allows it.
    EXPECT_FALSE(Rules::canExport(true, true));
    EXPECT_TRUE(Rules::canExport(true, false));

    // The wide layout begins at 820 itself. The four tiles then fill one row, and below that width
    // two rows of two.
    EXPECT_FALSE(Rules::isWide(819));
    EXPECT_TRUE(Rules::isWide(820));
    EXPECT_EQ(Rules::tileColumns(false), 2);
    EXPECT_EQ(Rules::tileColumns(true), 4);
    // title 300 + 16 + 12 + 16 + toolbar 400 = 744
    EXPECT_TRUE(Rules::headerFitsOneRow(300, 400, 744));
    // A width equal to the sum still fits; one less does not.
    EXPECT_FALSE(Rules::headerFitsOneRow(300, 400, 743));
}

// These texts are put together from date strings the caller has already formatted. A line with
// nothing to say comes back unset, not as an empty string, so the caller can leave it out.
TEST(WeeklyDigestRules, TheSectionsTexts) {
    MeetingDigest digest = totals(0, 0, 4, 10'800);
    EXPECT_EQ(Rules::emptyWeekText(digest, "Jan 6 \u2013 Jan 12, 2025"),
              "Finished recordings from Jan 6 \u2013 Jan 12, 2025 appear here. Last week you recorded 4 meetings "
              "(3 h 00 min).");
    // The sentence about last week stays even when that week was empty, and zero takes the plural.
    EXPECT_EQ(Rules::emptyWeekText(totals(0, 0, 0, 0), "R"),
              "Finished recordings from R appear here. Last week you recorded 0 meetings (0 min).");
    EXPECT_FALSE(Rules::meetingsSubtitle(digest));
    MeetingDigest::Row standup;
    standup.meetingID = "m1";
    standup.title = "Standup";
    standup.duration = 2'700;
    digest.longestMeeting = standup;
    EXPECT_EQ(Rules::meetingsSubtitle(digest), "Longest: Standup, 45 min");

    EXPECT_EQ(Rules::meetingSymbol(MeetingDigestProvider::manual()), "waveform");
    EXPECT_EQ(Rules::meetingSymbol(MeetingDigestProvider::of(MeetingProvider::meet)), "video.fill");
    EXPECT_EQ(Rules::openHelp("Standup"), "Open \u201CStandup\u201D");
    standup.provider = MeetingDigestProvider::manual();
    EXPECT_EQ(Rules::meetingCaption(standup, "Tue, Jan 7", "9:30 AM"), "Tue, Jan 7 \u00B7 9:30 AM \u00B7 Manual recording");
    // excerpt source; the line shown
    EXPECT_FALSE(Rules::excerptText(standup));
    standup.excerpt = "We agreed";
    standup.excerptSource = MeetingDigest::ExcerptSource::summary;
    EXPECT_EQ(Rules::excerptText(standup), "We agreed");
    // Only the source changes here, so the prefix must come from it and not from the excerpt's
    // text.
    standup.excerptSource = MeetingDigest::ExcerptSource::note;
    EXPECT_EQ(Rules::excerptText(standup), "Note: We agreed");

    // The offset of 65 s reads 1:05, and the last two fields are equal on purpose: a note that
    // merely repeats the title is not shown a second time.
    MeetingDigest::Highlight highlight{"m1", "Standup", Date{0}, "k1", 65, "Decision", "Decision"};
    EXPECT_EQ(Rules::highlightHelp(highlight), "Open \u201CStandup\u201D at 1:05");
    EXPECT_FALSE(Rules::highlightNote(highlight)) << "a note equal to the title";
    highlight.note = "";
    EXPECT_FALSE(Rules::highlightNote(highlight));
    highlight.note = "Ship on Friday";
    // 3,725 s is 1 h, 2 min and 5 s. The hours part appears only once there is an hour, and the
    // minutes are then padded to two digits.
    highlight.offset = 3'725;
    EXPECT_EQ(Rules::highlightNote(highlight), "Ship on Friday");
    EXPECT_EQ(Rules::highlightCaption(highlight, "Tue, Jan 7"), "Standup \u00B7 Tue, Jan 7 \u00B7 1:02:05");

    EXPECT_FALSE(Rules::omittedHighlightsText(0));
    EXPECT_EQ(Rules::omittedHighlightsText(1), "1 more marked moment in these meetings.");
    EXPECT_EQ(Rules::omittedHighlightsText(3), "3 more marked moments in these meetings.");

    // missing transcript, missing summary; symbol; caption
    struct Missing {
        bool transcript;
        bool summary;
        std::string symbol;
        std::string caption;
    };
    // A missing transcript wins when both are missing, so the first two rows expect the same
    // symbol and caption. The summary is named only when the transcript is there.
    for (const Missing& each : {Missing{true, true, "text.badge.xmark", "D \u00B7 No transcript yet"},
                                Missing{true, false, "text.badge.xmark", "D \u00B7 No transcript yet"},
                                Missing{false, true, "list.bullet.rectangle", "D \u00B7 No summary yet"}}) {
        SCOPED_TRACE(each.caption);
        const MeetingDigest::Missing missing{"m", "T", Date{0}, each.transcript, each.summary};
        EXPECT_EQ(Rules::missingSymbol(missing), each.symbol);
        EXPECT_EQ(Rules::missingCaption(missing, "D"), each.caption);
    }
    // Equal identifiers mean no divider.
    EXPECT_TRUE(Rules::showsDivider("a", "c"));
    EXPECT_FALSE(Rules::showsDivider("c", "c"));
}

TEST(WeeklyDigestRules, RowDatesFollowTheLocaleInTheCalendarsZone) {
    const ZonedCalendar berlin = ZonedCalendar::make("Europe/Berlin", "en_US");
    // 08:30 UTC on Tuesday 7 January 2025 is 09:30 in Berlin.
    const Date start = ZonedCalendar::make("UTC", "en_US").date(2025, 1, 7, 8).value();
    // The date was built to the full hour, so the half hour is added in seconds.
    const Date started{start.secondsSince1970 + 30 * 60};
    const WeeklyDigestRules::DateTexts dates(berlin, icu::Locale("en_US"));
    // The date and weekday are the same in UTC and Berlin at this moment; only the time below, one
    // hour ahead in winter, shows that the calendar's zone is used.
    EXPECT_EQ(dates.startDate(started), "Tue, Jan 7");
    const std::string time = dates.startTime(started);
    // Only the digits are compared, because the space ICU puts before AM differs between its
    // versions: a plain one or a narrow no-break space.
    EXPECT_EQ(time.substr(0, 4), "9:30") << time;
    EXPECT_EQ(Rules::weekdayName(started, berlin), "Tuesday");
}

} // namespace
} // namespace mirvak::test
