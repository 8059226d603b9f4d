/*
 * Checks, through tables of cases, how the main window's state maps to its layers, title and
 * subtitle, and how a child's size is held while it is hidden. The mode rows go through inputs()
 * into MainWindowMode::of and share no state. In the size rows one RetainedSize lives through all
 * the steps of a row, so the order of the steps decides the result.
 */
#include "Mirvak/shell/MainWindowMode.h"
#include "Mirvak/ui/RetainedSizeLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

using Kind = ArchiveSection::Kind;
using Layer = MainWindowMode::MeetingLayer;

// A start date is set just when a title is given, so a null selectedTitle means that no meeting is
// selected. A title of whitespace alone still counts as a selection.
MainWindowMode::Inputs inputs(bool recording, bool archivePresented, ArchiveSection section,
                              std::optional<std::string> selectedTitle = std::nullopt) {
    MainWindowMode::Inputs result;
    result.recording = recording;
    result.archivePresented = archivePresented;
    result.section = std::move(section);
    result.selectedTitle = std::move(selectedTitle);
    if (result.selectedTitle) {
        result.selectedStart = Date{1709633707}; // 2024-03-05 10:15:07 UTC
    }
    // The row that asks for the collection "gone" relies on its absence here to get the fallback
    // title "Collection".
    result.collectionNames = {{"C1", "Clients"}};
    return result;
}

// Columns: name, recorder state; then archive layer, archive visible,
// search field, meeting layer and title.
struct ModeCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and hold no spaces
    // or punctuation.
    const char* name;
    MainWindowMode::Inputs in;
    bool archiveLayer;
    bool archiveVisible;
    bool searchField;
    Layer meeting;
    std::string title;
};

class MainWindowModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(MainWindowModeTest, Layers) {
    const ModeCase& c = GetParam();
    const MainWindowMode mode = MainWindowMode::of(c.in, "en_US");
    EXPECT_EQ(mode.archiveLayer, c.archiveLayer);
    EXPECT_EQ(mode.archiveVisible, c.archiveVisible);
    EXPECT_EQ(mode.searchField, c.searchField);
    EXPECT_EQ(mode.meetingLayer, c.meeting);
    EXPECT_EQ(mode.title, c.title);
    // A subtitle only under a listed meeting's review.
    EXPECT_EQ(mode.subtitle.empty(), c.meeting != Layer::review);
}

// Recording wins over a selected meeting and a presented archive. A selected meeting comes next:
// it gives the review layer and keeps the archive layer even while the archive is hidden, so
// archiveLayer is true and archiveVisible false. With neither, a presented archive shows its
// section, and without one the title is "New Recording". The search field needs a visible archive
// in the meetings or a collection section. Titles are trimmed, and one of whitespace alone, U+3000
// included, becomes "Untitled meeting".
INSTANTIATE_TEST_SUITE_P(
    States, MainWindowModeTest,
    testing::Values(
        ModeCase{"recordingWhileReviewing", inputs(true, true, {Kind::meetings, {}}, "Standup"), false, false, false,
                 Layer::recording, "Recording"},
        ModeCase{"recordingFromNewRecording", inputs(true, false, {Kind::meetings, {}}), false, false, false,
                 Layer::recording, "Recording"},
        ModeCase{"reviewOverHiddenArchive", inputs(false, false, {Kind::meetings, {}}, "  Standup\n"), true, false,
                 false, Layer::review, "Standup"},
        ModeCase{"reviewOverVisibleArchive", inputs(false, true, {Kind::meetings, {}}, "Standup"), true, true, true,
                 Layer::review, "Standup"},
        ModeCase{"blankTitle", inputs(false, false, {Kind::meetings, {}}, " \n\t\u3000"), true, false, false,
                 Layer::review, "Untitled meeting"},
        ModeCase{"newRecording", inputs(false, false, {Kind::meetings, {}}), false, false, false, Layer::recording,
                 "New Recording"},
        ModeCase{"meetings", inputs(false, true, {Kind::meetings, {}}), true, true, true, Layer::none, "Meetings"},
        ModeCase{"knownCollection", inputs(false, true, {Kind::collection, "C1"}), true, true, true, Layer::none,
                 "Clients"},
        ModeCase{"unknownCollection", inputs(false, true, {Kind::collection, "gone"}), true, true, true, Layer::none,
                 "Collection"},
        ModeCase{"trash", inputs(false, true, {Kind::trash, {}}), true, true, false, Layer::none, "Trash"},
        ModeCase{"dashboard", inputs(false, true, {Kind::dashboard, {}}), true, true, false, Layer::none, "Dashboard"},
        ModeCase{"collections", inputs(false, true, {Kind::collections, {}}), true, true, false, Layer::none,
                 "Collections"},
        ModeCase{"actionItems", inputs(false, true, {Kind::actionItems, {}}), true, true, false, Layer::none,
                 "Action Items"},
        ModeCase{"weeklyDigest", inputs(false, true, {Kind::weeklyDigest, {}}), true, true, false, Layer::none,
                 "Weekly Digest"},
        ModeCase{"explore", inputs(false, true, ArchiveSection::explore(ExploreFeature::questions)), true, true, false, Layer::none,
                 "Questions"}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(MainWindowSubtitleTest, AbbreviatedDateAndShortTimeOfTheLocale) {
    // 10:15 UTC falls on the same day in every zone from UTC-10 to UTC+13.
    const std::string text = MainWindowMode::startSubtitle(Date{1709633707}, "en_US");
    EXPECT_NE(text.find("Mar 5, 2024"), std::string::npos) << text;
    EXPECT_EQ(text.find(":07"), std::string::npos) << text; // short time: no seconds
}

// Columns: name, steps of (retains, bounds) placements, and the size the
// child is placed at after the last step.
struct RetainCase {
    const char* name;
    std::vector<std::pair<bool, QSize>> steps;
    QSize placed;
};

class RetainedSizeTest : public testing::TestWithParam<RetainCase> {};

TEST_P(RetainedSizeTest, Places) {
    // One rule object carries the size from step to step. The flag is set before place() because
    // it governs that very placement.
    RetainedSize rule;
    QSize placed;
    for (const auto& [retains, bounds] : GetParam().steps) {
        rule.setRetainsSize(retains);
        placed = rule.place(bounds);
    }
    EXPECT_EQ(placed, GetParam().placed);
}

// In the second row 800x600 is recorded while shown; the hidden placements at 1200x900 and 500x400
// both leave it as it is, so a retained size neither grows nor shrinks with the bounds. With
// nothing recorded yet, the last row takes its first bounds, 640x480, although it is already
// retaining.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetainedSizeTest,
    testing::Values(
        RetainCase{"followsWhileShown", {{false, {800, 600}}, {false, {900, 700}}}, {900, 700}},
        RetainCase{"keepsTheLastShownSizeWhileHidden",
                   {{false, {800, 600}}, {true, {1200, 900}}, {true, {500, 400}}}, {800, 600}},
        RetainCase{"takesTheNewSizeAtOnceWhenShownAgain",
                   {{false, {800, 600}}, {true, {1200, 900}}, {false, {1200, 900}}}, {1200, 900}},
        RetainCase{"firstPlacementWhileRetainingRecordsTheBounds", {{true, {640, 480}}, {true, {1000, 1000}}},
                   {640, 480}}),
    [](const testing::TestParamInfo<RetainCase>& info) { return std::string(info.param.name); });

// Each dimension is settled on its own: while retaining, a proposed width of 500 stays and the
// open height alone falls to 10. While not retaining, open dimensions take the size passed as the
// third argument.
TEST(RetainedSizeMeasureTest, OpenDimensionsWhileRetainingAreTenPoints) {
    RetainedSize rule;
    EXPECT_EQ(rule.measure(std::nullopt, std::nullopt, {300, 200}), QSize(300, 200));
    rule.setRetainsSize(true);
    EXPECT_EQ(rule.measure(std::nullopt, std::nullopt, {300, 200}), QSize(10, 10));
    EXPECT_EQ(rule.measure(500, std::nullopt, {300, 200}), QSize(500, 10));
}

} // namespace
} // namespace mirvak
