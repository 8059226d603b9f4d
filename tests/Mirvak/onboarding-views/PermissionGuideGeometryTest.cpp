// Where the floating guide panel goes: the screen it picks, the guide
// beside its companion window, the corner it falls back to, the hand-off
// card below the window and the fit after a screen change, as one table of
// screens and companion frames in Qt's top-left coordinates.
#include "Mirvak/onboarding-views/PermissionGuideGeometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Geometry = PermissionGuideGeometry;

// One 1920 × 1080 screen whose top 32 pixels hold a panel bar; inset 16.
const QRectF screenFrame(0, 0, 1920, 1080);
const QRectF screenArea(0, 32, 1920, 1048);
const QSizeF guideSize(340, 540);

// The anchor's overlap with each screen decides. At x 1500…2100 it has 420 px on the first screen
// and 180 on the second; at 1800…2400 it has 120 and 480. Both cases name the other screen as
// primary, so the fallback can't give the right answer by accident. At 1620…2220 each screen gets
// 300 px, and the tie goes to the list order, not to the primary.
TEST(PermissionGuideGeometry, TheScreenHoldingTheLargerShareOfTheAnchorWins) {
    const std::vector<Geometry::Screen> two{{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}},
                                            {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}};
    struct Case {
        std::string name;
        std::optional<QRectF> anchor;
        std::size_t primary;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"mostly on the first", QRectF(1500, 100, 600, 400), 1, 0},
        {"mostly on the second", QRectF(1800, 100, 600, 400), 0, 1},
        {"equal shares: the first listed", QRectF(1620, 100, 600, 400), 1, 0},
        {"no anchor: the primary", std::nullopt, 1, 1},
        {"an anchor on no screen: the primary", QRectF(5000, 5000, 400, 400), 1, 1},
        {"a primary index out of range: the first", std::nullopt, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::screenFor(c.anchor, two, c.primary), c.expected) << c.name;
    }
    // An empty list has no index to return, so the answer is empty even though the primary index 0
    // looks valid.
    EXPECT_EQ(Geometry::screenFor(QRectF(0, 0, 10, 10), {}, 0), std::nullopt) << "no screens";
}

// Right of the companion is tried first, then left, then the corners. A companion ending at x 1200
// puts the guide at 1212…1552, inside 1904. One ending at 1800 would need 2152, so the guide goes
// left to 900 − 12 − 340 = 548. The top follows the companion but is held between 48 and 1064 −
// 540 = 524.
TEST(PermissionGuideGeometry, TheGuideStandsBesideTheCompanionOrInTheCornerThatCoversItLeast) {
    struct Case {
        std::string name;
        std::optional<QRectF> anchor;
        // Rules out the top corners. With the companion at y 600…1080 both top corners are free,
        // yet the guide goes bottom left, where 156 × 464 is covered against 336 × 464 at the
        // bottom right.
        bool allowsFileManager;
        QRectF expected;
    };
    // Inset area: x 16…1904, y 48…1064.
    const std::vector<Case> cases{
        {"room on both sides: right, 12 px away, tops level", QRectF(400, 200, 800, 600), false, {1212, 200, 340, 540}},
        {"no room right: left, 12 px away", QRectF(900, 200, 900, 600), false, {548, 200, 340, 540}},
        {"a top above the area is kept inside", QRectF(400, 0, 800, 600), false, {1212, 48, 340, 540}},
        {"a low companion keeps the panel's bottom inside", QRectF(400, 900, 800, 170), false, {1212, 524, 340, 540}},
        {"no room on either side: the least covered corner (bottom left)", QRectF(200, 40, 1700, 700), false, {16, 524, 340, 540}},
        {"every corner covers alike: top right", QRectF(0, 0, 1920, 1080), false, {1564, 48, 340, 540}},
        {"file manager allowed: bottom corners only", QRectF(200, 600, 1700, 480), true, {16, 524, 340, 540}},
        {"file manager allowed, ties: bottom right", QRectF(0, 0, 1920, 1080), true, {1564, 524, 340, 540}},
        {"no anchor: top right of the area", std::nullopt, false, {1564, 48, 340, 540}},
        {"an anchor off this screen: top right", QRectF(3000, 100, 800, 600), false, {1564, 48, 340, 540}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::guideFrame(c.anchor, c.allowsFileManager, guideSize, screenArea), c.expected) << c.name;
    }
}

// The guide gives up its wanted 340 × 540 when the inset area is smaller, in both directions,
// rather than reach past the screen.
TEST(PermissionGuideGeometry, TheGuideShrinksToASmallScreen) {
    // 300 × 400: inset 16, area 268 × 368.
    EXPECT_EQ(Geometry::guideFrame(std::nullopt, false, guideSize, QRectF(0, 0, 300, 400)),
              QRectF(16, 16, 268, 368));
}

// The x comes from the companion's right edge: 1300 − 12 − 500 = 788. Below a bottom at 700 the
// card starts at 712 and ends at 944, inside 1064. Below 1000 it would end at 1244, so it moves up
// to 1000 − 12 − 232 = 756. The clamp to the inset area comes last: a bottom at 1300 gives 1056,
// held to 1064 − 232 = 832.
TEST(PermissionGuideGeometry, TheHandoffCardSitsBelowTheCompanionOrOverlapsItsLowerEdge) {
    const QSizeF card(500, 232);
    struct Case {
        std::string name;
        std::optional<QRectF> anchor;
        QRectF expected;
    };
    const std::vector<Case> cases{
        {"room below: 12 px under, right edges 12 px in", QRectF(400, 100, 900, 600), {788, 712, 500, 232}},
        {"no room below: bottom 12 px above the companion's", QRectF(400, 100, 900, 900), {788, 756, 500, 232}},
        {"a companion reaching past the screen: the card stays inside", QRectF(400, 100, 900, 1200), {788, 832, 500, 232}},
        {"a companion at the left edge: pulled inside", QRectF(0, 100, 300, 600), {16, 712, 500, 232}},
        {"no anchor: bottom centre", std::nullopt, {710, 832, 500, 232}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::handoffFrame(c.anchor, card, screenArea), c.expected) << c.name;
    }
}

// The inset area here is x 16…1264, y 16…1008. A panel keeps its size and moves only as far as
// needed, as in 1264 − 340 = 924, and is cut only when it can't fit: a height of 2000 becomes 992.
// An axis that already fits stays as it is.
TEST(PermissionGuideGeometry, FittingPullsAPanelBackInsideAfterAScreenChange) {
    struct Case {
        std::string name;
        QRectF frame;
        QRectF expected;
    };
    // A panel left at x 1700 on a 1920 screen that became 1280 × 1024.
    const QRectF smaller(0, 0, 1280, 1024);
    const std::vector<Case> cases{
        {"off the right edge", QRectF(1700, 100, 340, 540), {924, 100, 340, 540}},
        {"off the bottom", QRectF(100, 900, 340, 540), {100, 468, 340, 540}},
        {"above the top", QRectF(100, -50, 340, 540), {100, 16, 340, 540}},
        {"taller than the area", QRectF(100, 0, 340, 2000), {100, 16, 340, 992}},
        {"already inside: unchanged", QRectF(200, 200, 340, 540), {200, 200, 340, 540}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::fitted(c.frame, smaller), c.expected) << c.name;
    }
}

} // namespace
} // namespace mirvak
