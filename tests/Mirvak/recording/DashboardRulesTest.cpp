// The dashboard's rules without a display: figures, texts and layout
// numbers.
#include "Mirvak/recording/dashboard/DashboardRules.h"

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <limits>

namespace mirvak::test {
namespace {

using Parts = DashboardValueParts;
using Day = RecordingDashboardStatistics::Day;
using Metric = DashboardRules::Metric;
using Kind = RecordingDashboardStatistics::MediaKind;

// The figures are written in the user's locale; these cases read English.
class DashboardRulesTest : public testing::Test {
protected:
    // ICU keeps its default locale for the whole process, so a case that changed it without
    // restoring it would alter the texts of tests that run later. SetUp runs once the fixture is
    // constructed, when `previous` already holds the old locale.
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // googletest calls this after a failed ASSERT too, so the old locale comes back however the
    // case ended.
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous, status);
    }
    icu::Locale previous = icu::Locale::getDefault();
};

// Columns: seconds, the pairs.
TEST_F(DashboardRulesTest, DurationParts) {
    // Fractions of a second are cut, not rounded: 59.9 gives 59. From a minute up the seconds are
    // dropped, and a unit that comes to zero is left out: 10840 is 3 hours and 40 seconds and
    // reads "3 hr". Negative, NaN and infinite input reads as 0 sec.
    const struct Row {
        double seconds;
        Parts parts;
    } rows[] = {
        {59.9, {{"59", "sec"}}},
        {600, {{"10", "min"}}},
        {3600, {{"1", "hr"}}},
        {3660, {{"1", "hr"}, {"1", "min"}}},
        {5400.5, {{"1", "hr"}, {"30", "min"}}},
        {10840, {{"3", "hr"}}},
        {-1, {{"0", "sec"}}},
        {std::numeric_limits<double>::quiet_NaN(), {{"0", "sec"}}},
        {std::numeric_limits<double>::infinity(), {{"0", "sec"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(DashboardRules::durationParts(row.seconds), row.parts);
    }
    // 3900 is 3600 + 300. The accessible text joins the same pairs with spaces.
    EXPECT_EQ(DashboardRules::accessibilityDuration(3900), "1 hr 5 min");
}

TEST_F(DashboardRulesTest, ByteTextIsSplitAtItsLastSpace) {
    EXPECT_EQ(DashboardRules::splitByteText("1.23 GB"), (Parts{{"1.23", "GB"}}));
    // The figure need not be a number: the byte formatter writes zero as a word.
    EXPECT_EQ(DashboardRules::splitByteText("Zero KB"), (Parts{{"Zero", "KB"}}));
    // A no-break space separates as well as a plain one, and neither part keeps it.
    EXPECT_EQ(DashboardRules::splitByteText("12\u00A0KB"), (Parts{{"12", "KB"}}));
    // With no space at all the whole text is the figure and the unit is empty, so nothing is lost.
    EXPECT_EQ(DashboardRules::splitByteText("12KB"), (Parts{{"12KB", ""}}));
    // Units are decimal: 3,400,000 / 1,000,000 = 3.4. Units of 1024 would give 3.24.
    EXPECT_EQ(DashboardRules::byteParts(3'400'000), (Parts{{"3.4", "MB"}}));
}

// Columns: width, leading weight, the two widths.
TEST_F(DashboardRulesTest, WeightedRowWidths) {
    // The two widths and a gap of 16 fill the row: (1132 - 16) / (2 + 1) = 372 for the second
    // column and twice that, 744, for the first. A row narrower than the gap gives zeros, not
    // negative widths. With equal weights 392 + 16 + 392 puts the default row at 800.
    const struct Row {
        double width;
        double weight;
        std::vector<double> widths;
    } rows[] = {
        {1132, 2, {744, 372}},
        {1132, 1, {558, 558}},
        {10, 2, {0, 0}},
        {DashboardRules::defaultRowWidth, 1, {392, 392}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(DashboardRules::widths(row.width, 2, row.weight), row.widths);
    }
    // 820 itself already belongs to the four-column layout.
    EXPECT_EQ(DashboardRules::metricColumns(819), 2);
    EXPECT_EQ(DashboardRules::metricColumns(820), 4);
}

TEST_F(DashboardRulesTest, TheHighContrastAccent) {
    Theme light;
    light.selection = Theme::Selection::highContrast;
    // Copied after the selection is set, so the two themes differ in their scheme alone.
    Theme dark = light;
    dark.scheme = Theme::Scheme::dark;
    // The selection raises the contrast: the pair is scaled as every
    // raised colour is.
    Theme plain;
    // The expected value goes through the same theme's color(), so this fixes which pair is chosen
    // and leaves the scaling to Theme.
    EXPECT_EQ(DashboardRules::accent(light), light.color(0x003E73, 0xB4E1FF));
    EXPECT_EQ(DashboardRules::accent(dark), dark.color(0x003E73, 0xB4E1FF));
    EXPECT_EQ(DashboardRules::accent(plain), plain.color(0x873A00, 0xFFC078));
    // Its media colours are the default theme's, its microphones its own.
    EXPECT_EQ(DashboardRules::kindColor(Kind::video, light), light.paletteColor(0));
    // Microphones take the accent's pair here instead of a palette colour, so a change to the high
    // contrast accent has to be made for both.
    EXPECT_EQ(DashboardRules::kindColor(Kind::microphones, light), light.color(0x003E73, 0xB4E1FF));
    // Other tracks have no colour from this rule, so a caller has to cope with an empty answer.
    EXPECT_FALSE(DashboardRules::kindColor(Kind::other, light));
}

// Builds a window of 28 consecutive days, 86400 seconds apart, and fills in count and duration
// from the first day on. Days without a pair keep their defaults, so days({}) is a window without
// recordings. Pass at most 28 pairs, as they are written by index.
std::vector<Day> days(std::vector<std::pair<std::int64_t, double>> counted) {
    std::vector<Day> activity(28);
    for (std::size_t index = 0; index < activity.size(); ++index) {
        activity[index].day = Date{1'767'225'600.0 + 86400.0 * static_cast<double>(index)};
    }
    for (std::size_t index = 0; index < counted.size(); ++index) {
        activity[index].count = counted[index].first;
        activity[index].duration = counted[index].second;
    }
    return activity;
}

TEST_F(DashboardRulesTest, HoursFromTheBusiestDayOfTwoHours) {
    // One second decides: 7199 stays in minutes and 7200, exactly two hours, switches the chart to
    // hours.
    EXPECT_FALSE(DashboardRules::usesHours(days({{1, 7199}})));
    EXPECT_TRUE(DashboardRules::usesHours(days({{1, 7200}})));
    // An empty list has no busiest day and falls back to minutes.
    EXPECT_FALSE(DashboardRules::usesHours({}));
    // The last argument is the answer of usesHours(). The same 5400 seconds plot as 90 minutes or
    // 1.5 hours, and yAxisLabel() needs the same flag, or its suffix would not fit the plotted
    // value.
    EXPECT_DOUBLE_EQ(DashboardRules::chartValue(days({{1, 5400}})[0], Metric::time, false), 90);
    EXPECT_DOUBLE_EQ(DashboardRules::chartValue(days({{1, 5400}})[0], Metric::time, true), 1.5);
    EXPECT_EQ(DashboardRules::yAxisLabel(1.5, Metric::time, true), "1.5h");
    EXPECT_EQ(DashboardRules::yAxisLabel(30, Metric::time, false), "30m");
    EXPECT_EQ(DashboardRules::yAxisLabel(2, Metric::recordings, false), "2");
    // Labels keep one fraction digit at most: 0.26 rounds to 0.3, while a whole 2 is written
    // without a fraction.
    EXPECT_EQ(DashboardRules::yAxisLabel(0.26, Metric::recordings, false), "0.3");
}

// The daily average divides by all 28 days; an average above none that
// one fraction digit cannot show reads as less than its smallest step.
// Columns: recordings in the window, the header's figure and its unit.
TEST_F(DashboardRulesTest, DailyAverageOverTheWholeWindow) {
    // 9 / 28 = 0.32 shows as 0.3 and 2 / 28 = 0.07 rounds up to 0.1. 1 / 28 = 0.036 would round to
    // 0.0, hence "<0.1". The singular goes with a figure of exactly 1, not with one recording in
    // the window.
    const struct Row {
        std::int64_t recordings;
        const char* figure;
        const char* unit;
    } rows[] = {
        {9, "0.3", "recordings"},
        {14, "0.5", "recordings"},
        {28, "1", "recording"},
        {0, "0", "recordings"},
        {1, "<0.1", "recordings"},
        {2, "0.1", "recordings"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.recordings);
        // Everything falls on the first day. Dividing by the days that have recordings would give
        // 9 in the first row instead of 0.3.
        const auto activity = days({{row.recordings, 60.0 * static_cast<double>(row.recordings)}});
        EXPECT_EQ(DashboardRules::valueParts(activity, Metric::recordings, std::nullopt),
                  (Parts{{row.figure, row.unit}}));
    }
    // No recordings: no average line and the scale 0 to 1.
    EXPECT_EQ(DashboardRules::dailyAverage(days({}), Metric::recordings), 0);
    EXPECT_EQ(DashboardRules::scaleTop(days({}), Metric::recordings), 1);
    // The scale reaches the busiest day's 4, not the average of 4 / 28.
    EXPECT_EQ(DashboardRules::scaleTop(days({{4, 0}}), Metric::recordings), 4);
    EXPECT_EQ(DashboardRules::headerLabel(std::nullopt), "Daily Average");
}

TEST_F(DashboardRulesTest, ASelectedDaysFigure) {
    const auto activity = days({{1, 59.9}, {2, 3660}});
    // With a day selected the figure is that day's own count or duration, and the 28-day division
    // does not apply.
    EXPECT_EQ(DashboardRules::valueParts(activity, Metric::recordings, activity[0]), (Parts{{"1", "recording"}}));
    EXPECT_EQ(DashboardRules::valueParts(activity, Metric::recordings, activity[1]), (Parts{{"2", "recordings"}}));
    EXPECT_EQ(DashboardRules::valueParts(activity, Metric::time, activity[0]), (Parts{{"59", "sec"}}));
    EXPECT_EQ(DashboardRules::valueParts(activity, Metric::time, activity[1]), (Parts{{"1", "hr"}, {"1", "min"}}));
    EXPECT_EQ(DashboardRules::barValueText(activity[0]), "1 recordings, 59 sec");
    // The wording of a selected day's label is left open. It only has to be there and differ from
    // the average's.
    EXPECT_FALSE(DashboardRules::headerLabel(activity[1]).empty());
    EXPECT_NE(DashboardRules::headerLabel(activity[1]), "Daily Average");
}

// Columns: the scale's top, its marks.
TEST_F(DashboardRulesTest, AboutThreeRoundYAxisMarks) {
    // In each row the step is a round number no smaller than a third of the top: 4 / 3 = 1.33
    // gives 2, and 95 / 3 = 31.7 gives 50. Marks above the top are left out, so 95 ends at 50. A
    // top of 0 is drawn like a top of 1.
    const struct Row {
        double top;
        std::vector<double> marks;
    } rows[] = {
        {1, {0, 0.5, 1}},
        {3, {0, 1, 2, 3}},
        {4, {0, 2, 4}},
        {7.5, {0, 2.5, 5, 7.5}},
        {0.3, {0, 0.1, 0.2, 0.3}},
        {95, {0, 50}},
        {0, {0, 0.5, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.top);
        const auto marks = DashboardRules::yAxisMarks(row.top);
        // The loop below indexes both lists with one counter, so differing sizes have to end the
        // case here.
        ASSERT_EQ(marks.size(), row.marks.size());
        for (std::size_t index = 0; index < marks.size(); ++index) {
            // Multiples of 0.1 are not exact in a double: 3 * 0.1 comes out slightly above 0.3. An
            // exact comparison would fail there.
            EXPECT_NEAR(marks[index], row.marks[index], 1e-9);
        }
    }
}

TEST_F(DashboardRulesTest, TheAverageLineKeepsItsGreenInEveryTheme) {
    for (Theme::Selection selection : Theme::selections) {
        Theme light;
        light.selection = selection;
        Theme dark = light;
        dark.scheme = Theme::Scheme::dark;
        // rgb() leaves the alpha out of the comparison, so only the hue of the line is fixed.
        EXPECT_EQ(Theme::toQColor(DashboardRules::averageLineColor(light)).rgb(), QColor(0x21613B).rgb());
        EXPECT_EQ(Theme::toQColor(DashboardRules::averageLineColor(dark)).rgb(), QColor(0x88DBA2).rgb());
    }
}

ArchiveEntry entry(const std::string& id, const std::string& title, double startedAt) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.startedAt = Date{startedAt};
    ArchiveEntry row("/library/" + id, meeting);
    return row;
}

// The five that started last, newest first; equal starts keep the list's
// order.
TEST_F(DashboardRulesTest, TheRecentList) {
    std::vector<ArchiveEntry> entries;
    // Indices 1 and 3 tie at 700 and stay in that order, then come 600, 500 and 300. The starts
    // 200 and 100 fall off the end.
    const double starts[] = {100, 700, 300, 700, 500, 200, 600};
    for (int index = 0; index < 7; ++index) {
        entries.push_back(entry("m" + std::to_string(index), "Meeting " + std::to_string(index), starts[index]));
    }
    std::vector<std::string> titles;
    for (const ArchiveEntry& recent : DashboardRules::recentEntries(entries)) {
        titles.push_back(recent.meeting.title());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Meeting 1", "Meeting 3", "Meeting 6", "Meeting 4", "Meeting 2"}));
    EXPECT_EQ(DashboardRules::recentEntries({entries[0]}).size(), 1u);
    EXPECT_TRUE(DashboardRules::recentEntries({}).empty());
}

TEST_F(DashboardRulesTest, TextsWithTheirPluralForms) {
    // The two counts choose their plural forms separately.
    EXPECT_EQ(DashboardRules::activitySubtitle(1, 1), "1 recording on 1 day \u00B7 Last 28 days");
    EXPECT_EQ(DashboardRules::activitySubtitle(2, 1), "2 recordings on 1 day \u00B7 Last 28 days");
    EXPECT_EQ(DashboardRules::recordingsDetail(3), "3 in the last 28 days");
    // A title of nothing but white space counts as missing. The help text below goes through the
    // same fallback, so both name the meeting alike.
    EXPECT_EQ(DashboardRules::displayTitle("  \n "), "Untitled meeting");
    EXPECT_EQ(DashboardRules::displayTitle(" Standup\n"), "Standup");
    EXPECT_EQ(DashboardRules::openHelp("   "), "Open \u201CUntitled meeting\u201D");
}

RecordingDashboardStatistics::Storage stored(Kind kind, std::int64_t bytes) { return {kind, bytes}; }

TEST_F(DashboardRulesTest, StorageRowsAndBar) {
    const std::vector<RecordingDashboardStatistics::Storage> none = {
        stored(Kind::video, 0), stored(Kind::applicationAudio, 0), stored(Kind::microphones, 0), stored(Kind::other, 0)};
    // The row for other tracks appears only when it has bytes. The remaining kinds keep their rows
    // at zero.
    EXPECT_EQ(DashboardRules::storageRows(none).size(), 3u);
    EXPECT_TRUE(DashboardRules::barSegments(none, 300).empty()) << "all zero: the empty track";
    // A total of zero has to give a share of 0, where a plain division would give NaN.
    EXPECT_EQ(DashboardRules::share(none, Kind::video), 0);

    const std::vector<RecordingDashboardStatistics::Storage> some = {
        stored(Kind::video, 600), stored(Kind::applicationAudio, 0), stored(Kind::microphones, 300),
        stored(Kind::other, 100)};
    const auto rows = DashboardRules::storageRows(some);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(DashboardRules::kindName(rows[3].kind), "Other tracks");
    const auto segments = DashboardRules::barSegments(some, 301);
    // The zero kind keeps its row but gets no rectangle; 1 px apart.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_DOUBLE_EQ(segments[0].first, 0);
    // Each pair is a start and a width. Video holds 600 of 1000 bytes, so it gets 301 * 0.6 =
    // 180.6, less the 1 px gap: 179.6. The next segment starts at 180.6.
    EXPECT_DOUBLE_EQ(segments[0].second, 301 * 0.6 - 1);
    EXPECT_DOUBLE_EQ(segments[1].first, segments[0].second + 1);

    const std::vector<RecordingDashboardStatistics::Storage> alone = {stored(Kind::video, 10)};
    // The gap is taken off even without a neighbour: 199 of 200.
    EXPECT_EQ(DashboardRules::barSegments(alone, 200), (std::vector<std::pair<double, double>>{{0, 199}}));

    // While the sizes are still being calculated the byte count is ignored, whatever it says.
    EXPECT_EQ(DashboardRules::trashLine(5'000'000, true), "Calculating media in Trash\u2026");
    EXPECT_EQ(DashboardRules::trashLine(0, false),
              "Zero KB more in Trash. Sizes exclude transcripts, notes, and caches.");
}

} // namespace
} // namespace mirvak::test
