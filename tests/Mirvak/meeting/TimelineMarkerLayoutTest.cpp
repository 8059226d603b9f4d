/*
 * Checks how moments on a timeline become markers, from the bare layout up to the live widget. The
 * first test gives the layout fractions of the width and compares groups and left offsets; the
 * second starts from times and a duration; the last presses real buttons and records which moment
 * the strip reports. All rest on a marker 24 points wide, which sets both the distance that starts
 * a new group and the furthest offset.
 */
#include "Mirvak/meeting/MomentTimelineStrip.h"
#include "Mirvak/meeting/TimelineMarkerLayout.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

using Layout = TimelineMarkerLayout;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Items named by letters at positions in points on a strip of `width`.
std::vector<Layout::Positioned<std::string>> at(const std::vector<std::pair<std::string, double>>& points,
                                                double width) {
    std::vector<Layout::Positioned<std::string>> items;
    for (const auto& [name, x] : points) {
        // The layout takes fractions, so 123.9 on 200 points becomes 0.6195. The width must not be
        // zero here; the row with no width writes its fraction directly.
        items.push_back({name, x / width});
    }
    return items;
}

struct Expected {
    std::vector<std::string> items;
    double offset;
};

// Distance is measured from a group's first item, not from the neighbour: with items at 0, 20, 40
// and 60, c is 20 from b but 40 from a, so it starts a second group. The offset is the first
// item's position less 12, kept within 0 and W - 24: 40 gives 28, and 200 gives 176 rather than
// 188.
TEST(TimelineMarkerLayoutTest, GroupsFromTheFirstItemOfEachGroup) {
    const struct {
        const char* name;
        std::vector<Layout::Positioned<std::string>> items;
        double width;
        std::vector<Expected> groups;
    } cases[] = {
        {"nothing", {}, 200, {}},
        {"every 20 points: groups of two", at({{"a", 0}, {"b", 20}, {"c", 40}, {"d", 60}}, 200), 200, {{{"a", "b"}, 0}, {{"c", "d"}, 28}}},
        {"23.9 points apart: one group", at({{"a", 100}, {"b", 123.9}}, 200), 200, {{{"a", "b"}, 88}}},
        {"24 points apart: two groups", at({{"a", 100}, {"b", 124}}, 200), 200, {{{"a"}, 88}, {{"b"}, 112}}},
        {"the start sits at 0", {{"a", 0}}, 200, {{{"a"}, 0}}},
        {"the end sits at W - 24", {{"a", 1}}, 200, {{{"a"}, 176}}},
        {"narrower than a marker: one group at 0", {{"a", 0}, {"b", 0.5}, {"c", 1}}, 20, {{{"a", "b", "c"}, 0}}},
        {"no width at all", {{"a", 0.5}}, 0, {{{"a"}, 0}}},
        {"out of order: grouped in time order", {{"late", 0.9}, {"early", 0.1}}, 200, {{{"early"}, 8}, {{"late"}, 168}}},
        {"equal fractions keep their input order", {{"second", 0.5}, {"first", 0.5}, {"third", 0.5}}, 200, {{{"second", "first", "third"}, 88}}},
        {"a fraction that is not a number has no place", {{"a", nan}, {"b", 0.5}}, 200, {{{"b"}, 88}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto groups = Layout::groups(row.items, row.width);
        // The loop indexes the expected groups by the actual count, so a mismatch must end the
        // test before it reads past them.
        ASSERT_EQ(groups.size(), row.groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].items, row.groups[i].items) << "group " << i;
            EXPECT_DOUBLE_EQ(groups[i].offset, row.groups[i].offset) << "group " << i;
        }
    }
}

TEST(TimelineMarkerLayoutTest, LabelsTooltipsAndPlacesOnTheStrip) {
    EXPECT_EQ(Layout::accessibilityLabel(1, MomentMarker{"a", 65, "", ""}.timestamp()), "Go to moment at 1:05");
    EXPECT_EQ(Layout::accessibilityLabel(2, MomentMarker{"a", 3725, "", ""}.timestamp()),
              "Go to 2 moments starting at 1:02:05");
    EXPECT_EQ(MomentTimelineStrip::tooltip({{"a", 65, "  Launch date ", ""}, {"b", 70, " ", ""}}),
              "1:05 \u00B7 Launch date\n1:10 \u00B7 Moment at 1:10");

    // Offsets that are negative or not finite are dropped, while one past the end is clamped: 500
    // of 100 seconds lands at 176 on 200 points.
    const std::vector<MomentMarker> markers = {{"negative", -1, "", ""},
                                               {"nan", nan, "", ""},
                                               {"infinite", infinity, "", ""},
                                               {"start", 0, "", ""},
                                               {"beyond the end", 500, "", ""}};
    const auto placed = MomentTimelineStrip::groups(markers, 100, 200);
    ASSERT_EQ(placed.size(), 2u) << "unusable offsets are left off, the rest still shown";
    EXPECT_EQ(placed[0].items.front().id, "start");
    EXPECT_EQ(placed[1].items.front().id, "beyond the end");
    EXPECT_DOUBLE_EQ(placed[1].offset, 176);
    for (double duration : {0.0, -5.0, nan, infinity}) {
        SCOPED_TRACE(duration);
        EXPECT_TRUE(MomentTimelineStrip::groups(markers, duration, 200).empty()) << "the track only";
    }
}

TEST(TimelineMarkerLayoutTest, AMarkerSeeksToItsGroupsFirstMomentByClickReturnOrSpace) {
    std::vector<std::string> sought;
    MomentTimelineStrip strip([&](const MomentMarker& marker) { sought.push_back(marker.id); });
    strip.resize(400, MomentTimelineStrip::stripHeight);
    strip.show();
    // On 400 points, 10 seconds of 100 lies at 40 and 90 seconds at 360, so the equal moments
    // share the first button although the late one was given first. Equal times keep their input
    // order, which makes same-1 the moment that button seeks to.
    strip.setMarkers({{"late", 90, "", ""}, {"same-1", 10, "", ""}, {"same-2", 10, "Second", ""}}, 100);
    const std::vector<QAbstractButton*> buttons = strip.markerButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->accessibleName(), "Go to 2 moments starting at 0:10");
    EXPECT_EQ(buttons[0]->toolTip(), "0:10 \u00B7 Moment at 0:10\n0:10 \u00B7 Second");
    EXPECT_EQ(buttons[1]->accessibleName(), "Go to moment at 1:30");
    EXPECT_EQ(buttons[0]->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(strip.accessibleName(), "Moments on the timeline");

    buttons[0]->click();
    QTest::keyClick(buttons[1], Qt::Key_Return);
    QTest::keyClick(buttons[1], Qt::Key_Space);
    EXPECT_EQ(sought, (std::vector<std::string>{"same-1", "late", "late"}));

    strip.resize(20, MomentTimelineStrip::stripHeight);
    EXPECT_EQ(strip.markerButtons().size(), 1u) << "a narrow strip holds one group";
}

} // namespace
} // namespace mirvak
