// The loading indicator kit: the geometry of the moving parts at chosen
// instants, the delayed presence on a clock the test drives, the
// placeholders' fixed tables, the timers that must not run while hidden or
// with reduced motion, and pictures of every indicator.
#include "Mirvak/ui/AnimationTimeline.h"
#include "Mirvak/ui/DelayedLoadingPresence.h"
#include "Mirvak/ui/IndeterminateLoadingBar.h"
#include "Mirvak/ui/LoadingCapsule.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/MotionPreference.h"
#include "Mirvak/ui/SkeletonBlock.h"
#include "Mirvak/ui/SkeletonListRows.h"
#include "Mirvak/ui/SkeletonParagraph.h"
#include "Mirvak/ui/SkeletonTranscript.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <cmath>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Columns: the bar's width, the segment's width, t, the expected offset.
struct BarCase {
    double width;
    double segment;
    double t;
    double offset;
};

// The expected values follow p * (width + segment) - segment, where p is the part of the 1.3 cycle
// that has passed. For width 100 at p = 0.5 that is 148 / 2 - 48 = 26, for width 400 it is 520 / 2
// - 120 = 140. The segment travels its own length farther than the bar, so it enters and leaves
// unseen.
TEST(LoadingIndicatorsTest, TheBarsSegmentSweepsFromBeforeTheLeadingEdgeInStepWithTheClock) {
    const std::vector<BarCase> cases = {
        {100, 48, 0, -48},                               // start of a cycle: wholly before the leading edge
        {400, 120, 2 * 1.3, -120},                       // a later cycle starts alike
        {100, 48, 0.65, (100 + 48) / 2.0 - 48},          // half-way, p = 0.5
        {400, 120, 1.3 + 0.65, (400 + 120) / 2.0 - 120}, // half-way of the next cycle
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", t " << c.t);
        EXPECT_DOUBLE_EQ(IndeterminateLoadingBar::segmentWidth(c.width), c.segment);
        EXPECT_NEAR(IndeterminateLoadingBar::segmentOffset(c.width, c.t), c.offset, 1e-9);
    }
    // Just before the end of a sweep the segment is nearly past the trailing edge.
    EXPECT_GT(IndeterminateLoadingBar::segmentOffset(100, 1.2999), 99.0);
    EXPECT_DOUBLE_EQ(IndeterminateLoadingBar::trackOpacity(false), 0.15);
    EXPECT_DOUBLE_EQ(IndeterminateLoadingBar::trackOpacity(true), 0.55);
}

// The band moves during the first 1.1 of a 1.6 cycle and stands still for the rest. Width 400 at
// 0.55 is half of the crossing: 580 / 2 - 180 = 110.
TEST(LoadingIndicatorsTest, TheShimmerBandCrossesThenRestsBeyondTheTrailingEdge) {
    EXPECT_DOUBLE_EQ(SkeletonShimmer::bandWidth(200), 120);
    EXPECT_DOUBLE_EQ(SkeletonShimmer::bandWidth(400), 180);
    EXPECT_DOUBLE_EQ(SkeletonShimmer::bandOffset(200, 0), -120);
    EXPECT_NEAR(SkeletonShimmer::bandOffset(400, 0.55), (400 + 180) / 2.0 - 180, 1e-9);
    // Three instants of the pause: its start, a point inside it and just before the wrap at 1.6.
    // Three whole cycles are added, so 4.8 + 1.3 must be read as 1.3, and the offset stays at 200,
    // the full width, where the band lies wholly outside.
    for (const double rest : {1.1, 1.3, 1.59}) {
        SCOPED_TRACE(rest);
        EXPECT_DOUBLE_EQ(SkeletonShimmer::bandOffset(200, 1.6 * 3 + rest), 200);
    }
    EXPECT_DOUBLE_EQ(SkeletonShimmer::highlightOpacity(true), 0.14);
    EXPECT_DOUBLE_EQ(SkeletonShimmer::highlightOpacity(false), 0.6);
}

TEST(LoadingIndicatorsTest, ThePlaceholdersFollowTheirTables) {
    EXPECT_DOUBLE_EQ(SkeletonListRows::lineWidth(0), 0.55);
    EXPECT_DOUBLE_EQ(SkeletonListRows::lineWidth(6), 0.55);
    EXPECT_DOUBLE_EQ(SkeletonListRows::lineWidth(4), 0.35);
    EXPECT_EQ(SkeletonTranscript::lineSet(5), (std::vector<double>{1.0, 0.5}));
    EXPECT_EQ(SkeletonTranscript::lineSet(3), (std::vector<double>{0.8}));

    SkeletonListRows seven(7, "Loading meetings");
    const auto paragraphs = seven.findChildren<SkeletonParagraph*>();
    ASSERT_EQ(paragraphs.size(), 7);
    EXPECT_EQ(paragraphs[6]->widths(), std::vector<double>{0.55});

    SkeletonListRows none(0, "Loading meetings");
    EXPECT_EQ(none.accessibleName(), "Loading meetings");
    EXPECT_TRUE(none.findChildren<SkeletonBlock*>().empty());

    SkeletonParagraph empty({}, 10);
    EXPECT_EQ(empty.sizeHint().height(), 0);
    // Two lines of 10 with 8 between them make 28. The second line therefore starts at 10 + 8 =
    // 18, and its share of 0.5 makes it 150 wide in 300.
    SkeletonParagraph two({1.0, 0.5}, 10);
    EXPECT_EQ(two.sizeHint().height(), 28);
    EXPECT_EQ(two.lineRect(1, 300), QRectF(0, 18, 150, 10));
}

// A clock the test advances by hand.
struct ManualClock {
    // Waits in the order they were asked for. None is removed after it has run, so an index stays
    // valid and an old action can be run again.
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> waits;
    // The returned function holds a pointer to this clock, so the clock must stay in place and
    // outlive its user. Declared before the presence, it is destroyed after it.
    DelayedLoadingPresence::Schedule schedule() {
        return [this](std::chrono::milliseconds delay, std::function<void()> action) {
            waits.emplace_back(delay, std::move(action));
        };
    }
    void elapse(std::size_t index) { waits.at(index).second(); }
};

TEST(LoadingIndicatorsTest, TheDelayedPresenceShowsOnlyAfterAnUninterruptedDelay) {
    ManualClock clock;
    DelayedLoadingPresence presence(
        std::chrono::milliseconds(300),
        [](QWidget* parent) { return new QLabel("Loading", parent); }, nullptr,
        clock.schedule());
    EXPECT_FALSE(presence.isShown());

    // Inactive before the delay is over: never shown.
    presence.setActive(true);
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0].first, std::chrono::milliseconds(300));
    // The schedule offers no way to withdraw a wait, so the presence itself must ignore an action
    // that comes after it has turned inactive.
    presence.setActive(false);
    clock.elapse(0);
    EXPECT_FALSE(presence.isShown());

    // Active again: the full delay again; the old wait changes nothing.
    presence.setActive(true);
    ASSERT_EQ(clock.waits.size(), 2u);
    // Runs the first activation's action while the second one is waiting. Checking just for being
    // active would let it through and show the content too early, so the presence has to tell one
    // activation from the next.
    clock.elapse(0);
    EXPECT_FALSE(presence.isShown());
    clock.elapse(1);
    EXPECT_TRUE(presence.isShown());
    // isVisible() would also depend on the presence, which the test never shows itself; isHidden()
    // asks about the content's own state.
    EXPECT_FALSE(presence.content()->isHidden());

    // Inactive while shown: hidden at once.
    presence.setActive(false);
    EXPECT_FALSE(presence.isShown());
}

TEST(LoadingIndicatorsTest, NoTimerRunsWhileHiddenOrWithReducedMotion) {
    // The preference is shared by the whole process, so the test sets its starting value instead
    // of relying on what ran before.
    MotionPreference::setReduceMotion(false);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* bar = new IndeterminateLoadingBar("Updating archive", &window);
    auto* rows = new SkeletonListRows(3, "Loading collections", &window);
    auto* spinner = new LoadingSpinner(16, &window);
    column->addWidget(bar);
    column->addWidget(rows);
    column->addWidget(spinner);
    EXPECT_FALSE(bar->timeline().isRunning());
    EXPECT_FALSE(rows->timeline().isRunning());

    window.show();
    EXPECT_TRUE(bar->timeline().isRunning());
    EXPECT_TRUE(rows->timeline().isRunning());
    EXPECT_TRUE(spinner->timeline().isRunning());

    MotionPreference::setReduceMotion(true);
    EXPECT_FALSE(bar->timeline().isRunning());
    EXPECT_FALSE(rows->timeline().isRunning());
    EXPECT_TRUE(bar->timeline().isStill());

    MotionPreference::setReduceMotion(false);
    EXPECT_TRUE(bar->timeline().isRunning());
    // Motion is allowed again at this point, so the stop can come from hiding alone.
    window.hide();
    EXPECT_FALSE(bar->timeline().isRunning());
    EXPECT_FALSE(rows->timeline().isRunning());
    EXPECT_FALSE(spinner->timeline().isRunning());
}

// Waits while events keep being handled, so timers fire and widgets repaint; a plain sleep would
// freeze the animations.
void waitFor(std::chrono::milliseconds interval) {
    QEventLoop loop;
    QTimer::singleShot(interval, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(LoadingIndicatorsTest, PicturesOfEveryIndicator) {
    for (const bool reduce : {false, true}) {
        MotionPreference::setReduceMotion(reduce);
        for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            Theme theme;
            theme.scheme = scheme;
            QWidget page;
            page.setPalette(theme.windowPalette());
            page.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&page);
            column->setSpacing(18);
            column->addWidget(new IndeterminateLoadingBar("Updating archive", &page));
            column->addWidget(new LoadingCapsule("Loading meeting", &page), 0, Qt::AlignHCenter);
            column->addWidget(new SkeletonListRows(3, "Loading collections", &page));
            column->addWidget(new SkeletonTranscript(3, &page));
            // Its schedule runs the action at once, so the content is due inside setActive(true)
            // and no delay has to be waited out.
            auto* presence = new DelayedLoadingPresence(
                std::chrono::milliseconds(0), [](QWidget* parent) { return new LoadingCapsule("Shown after a delay", parent); },
                &page, [](std::chrono::milliseconds, std::function<void()> action) { action(); });
            presence->setActive(true);
            column->addWidget(presence);
            page.resize(460, 640);
            page.show();
            // Past the presence's fade, and with the shimmer's band in the
            // middle of its crossing, so the picture shows the highlight.
            waitFor(std::chrono::milliseconds(250));
            // The range 0.45 to 0.6 lies around 0.55, the middle of the crossing. A reading of 0.7
            // waits for the next cycle to come round.
            while (std::fmod(AnimationTimeline::now(), SkeletonShimmer::cycle) < 0.45 ||
                   std::fmod(AnimationTimeline::now(), SkeletonShimmer::cycle) > 0.6) {
                waitFor(std::chrono::milliseconds(10));
            }
            const std::string name = std::string("loading-indicators-") + (reduce ? "still-" : "") +
                                     (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
            page.grab().save(QString::fromStdString(test::testArtifact(name).string()));
        }
    }
    // Later tests in the same process would otherwise start with reduced motion.
    MotionPreference::setReduceMotion(false);
}

} // namespace
} // namespace mirvak
