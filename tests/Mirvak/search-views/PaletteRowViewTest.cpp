/*
 * Checks the texts of a palette row: the title split into emphasized and plain runs, the subtitle,
 * the trailing text and the accessible label. The emphasis cases form a table that includes ranges
 * which cannot be used. The remaining tests build a meeting and a command by hand and compare what
 * the PaletteRowView functions return for them.
 */
#include "Mirvak/search-views/PaletteRowView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using TitleRun = PaletteRowView::Run;

// Columns: name, title, ranges (lower, upper in characters); the runs.
struct EmphasisCase {
    const char* name;
    std::string title;
    // The upper end is exclusive: {0, 2} covers the characters 0 and 1, the "We" of Weekly.
    std::vector<FuzzyRange> ranges;
    std::vector<TitleRun> runs;
};

// A range that starts before the end of the last one used, or ends past the title, is dropped
// whole rather than clipped. With {0, 4}, {2, 6} and {7, 8}, the second starts at 2, before 4, and
// is skipped; the text from 4 to 7 becomes a plain run.
const std::vector<EmphasisCase> emphasisCases = {
    {"NoRanges", "Weekly sync", {}, {{"Weekly sync", false}}},
    {"TwoRanges", "Weekly sync", {{0, 2}, {7, 9}}, {{"We", true}, {"ekly ", false}, {"sy", true}, {"nc", false}}},
    {"WholeTitle", "Sync", {{0, 4}}, {{"Sync", true}}},
    {"OverlappingRangeSkipped", "Weekly sync", {{0, 4}, {2, 6}, {7, 8}}, {{"Week", true}, {"ly ", false}, {"s", true}, {"ync", false}}},
    {"OutOfOrderRangeSkipped", "Weekly sync", {{7, 9}, {0, 2}}, {{"Weekly ", false}, {"sy", true}, {"nc", false}}},
    {"RangePastTheEndSkipped", "Sync", {{2, 9}}, {{"Sync", false}}},
    // Offsets count user-perceived characters: "é" written as e + U+0301
    // and a flag of two code points are one character each.
    {"GraphemeClusters", "Caf\u0065\u0301 \U0001F1E7\U0001F1F7 plan", {{3, 4}, {5, 6}}, {{"Caf", false}, {"\u0065\u0301", true}, {" ", false}, {"\U0001F1E7\U0001F1F7", true}, {" plan", false}}},
};

class PaletteRowEmphasisTest : public testing::TestWithParam<EmphasisCase> {};

TEST_P(PaletteRowEmphasisTest, ShowsEachCharacterOnceInOrder) {
    const EmphasisCase& c = GetParam();
    EXPECT_EQ(PaletteRowView::emphasis(c.title, c.ranges), c.runs);
    // Whatever the ranges are, the runs put together must give back the title, with no character
    // lost or repeated.
    std::string joined;
    for (const TitleRun& run : PaletteRowView::emphasis(c.title, c.ranges)) {
        joined += run.text;
    }
    EXPECT_EQ(joined, c.title);
}

INSTANTIATE_TEST_SUITE_P(Titles, PaletteRowEmphasisTest, testing::ValuesIn(emphasisCases),
                         [](const testing::TestParamInfo<EmphasisCase>& info) { return std::string(info.param.name); });

// Only the unfinished flag varies, so the two subtitles below can differ in nothing but its
// ending.
PaletteMeeting meeting(bool unfinished) {
    PaletteMeeting value;
    value.id = "m1";
    value.title = "Weekly sync";
    value.startedAt = Date{1709633707};
    value.durationText = "42 min";
    value.providerName = "Zoom";
    value.providerSymbol = "video.circle.fill";
    value.isUnfinished = unfinished;
    return value;
}

TEST(PaletteRowTexts, MeetingsReadAsTitleSubtitleAndDuration) {
    const std::string subtitle = PaletteRowView::subtitle(meeting(false), "en_US");
    // Only the year is looked for, because the wording of the rest depends on the locale's data.
    EXPECT_NE(subtitle.find("2024"), std::string::npos) << subtitle;
    // Sizes are in bytes and the middle dot takes two in UTF-8, so the length is taken from the
    // string itself and not counted by hand.
    EXPECT_EQ(subtitle.substr(subtitle.size() - std::string(" · Zoom").size()), " · Zoom");
    const std::string unfinished = PaletteRowView::subtitle(meeting(true), "en_US");
    EXPECT_EQ(unfinished, subtitle + " · Unfinished");
    EXPECT_EQ(PaletteRowView::accessibleLabel(PaletteRow::meeting(meeting(false)), "en_US"),
              "Weekly sync, " + subtitle + ", 42 min");
}

TEST(PaletteRowTexts, CommandsShowTheirShortcutOrNothing) {
    PaletteCommand settings{"settings", "Settings", "gearshape", "", "Ctrl+,",
                            PaletteAction::of(PaletteAction::Kind::openSettings), true};
    EXPECT_EQ(PaletteRowView::trailingText(PaletteRow::command(settings)), "Ctrl+,");
    EXPECT_EQ(PaletteRowView::accessibleLabel(PaletteRow::command(settings)), "Settings, Ctrl+,");
    // With no shortcut the label must also lose the comma that joined it to the title.
    settings.shortcut.reset();
    EXPECT_EQ(PaletteRowView::trailingText(PaletteRow::command(settings)), "");
    EXPECT_EQ(PaletteRowView::accessibleLabel(PaletteRow::command(settings)), "Settings");
    // The prefix keeps a command and a meeting apart even if their own ids are equal.
    EXPECT_EQ(PaletteRow::command(settings).id(), "command:settings");
    EXPECT_EQ(PaletteRow::meeting(meeting(false)).id(), "meeting:m1");
}

} // namespace
} // namespace mirvak
