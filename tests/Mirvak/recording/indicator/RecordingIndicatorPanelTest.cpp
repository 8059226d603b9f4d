// The recording status panel's rules without a window system: the frame
// clamp, the choice of screen, the placement, the view's texts and
// colours, and pictures of every notice.
#include "Mirvak/ui/ClampedPanelFrame.h"
#include "Mirvak/recording/indicator/RecordingIndicatorPanel.h"
#include "Mirvak/recording/indicator/RecordingIndicatorView.h"
#include "Mirvak/ui/Announcement.h"

#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace mirvak::test {
namespace {

using Status = RecordingIndicatorStatus;

// Columns: name, the frame, the visible frame, the clamped frame.
TEST(RecordingIndicatorPanelTest, ClampedPanelFrame) {
    const struct Row {
        const char* name;
        QRectF frame;
        QRectF visible;
        QRectF expected;
    } rows[] = {
        {"insideStays", {100, 100, 320, 76}, {0, 0, 1920, 1080}, {100, 100, 320, 76}},
        {"pastTheRightEdgeMovesIn", {1800, 20, 320, 76}, {0, 0, 1920, 1080}, {1584, 20, 320, 76}},
        {"aboveTheTopMovesDown", {100, -50, 320, 76}, {0, 0, 1920, 1080}, {100, 16, 320, 76}},
        {"leftOfAnOffsetScreen", {1000, 900, 320, 76}, {1920, 0, 1280, 1024}, {1936, 900, 320, 76}},
        {"belowTheBottom", {100, 2000, 320, 76}, {0, 0, 1920, 1080}, {100, 988, 320, 76}},
        // The margin is a tenth of the shorter side when that is below 160.
        {"aSmallScreenHasASmallerMargin", {0, 0, 320, 76}, {0, 0, 400, 100}, {10, 10, 320, 76}},
        {"tooWideShrinksToTheInnerWidth", {0, 0, 500, 76}, {0, 0, 400, 100}, {10, 10, 380, 76}},
        {"negativeSizesBecomeZero", {50, 50, -10, -10}, {0, 0, 400, 300}, {50, 50, 0, 0}},
        {"anEmptyScreen", {50, 50, 320, 76}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clampedPanelFrame(row.frame, row.visible), row.expected);
    }
}

// Two screens side by side, the second one taller. Columns: name, the
// recorded window's frame, the pointer, the primary screen, the choice.
TEST(RecordingIndicatorPanelTest, ScreenForTheRecordedWindow) {
    const std::vector<QRect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const struct Row {
        const char* name;
        std::optional<QRect> frame;
        std::optional<QPoint> pointer;
        std::optional<std::size_t> primary;
        std::optional<std::size_t> expected;
    } rows[] = {
        {"onTheSecondScreen", QRect(2000, 100, 800, 600), QPoint(10, 10), 0, 1},
        {"largerOverlapWins", QRect(1800, 100, 400, 300), QPoint(10, 10), 0, 1},
        {"equalOverlapsTakeTheEarlier", QRect(1720, 100, 400, 300), QPoint(3000, 10), 1, 0},
        {"noOverlapGoesByThePointer", QRect(5000, 5000, 100, 100), QPoint(2500, 500), 0, 1},
        {"noWindowGoesByThePointer", std::nullopt, QPoint(2500, 500), 0, 1},
        {"pointerNowhereTakesThePrimary", std::nullopt, QPoint(-50, -50), 1, 1},
        {"nothingKnownTakesTheFirst", std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingIndicatorPanel::screenFor(row.frame, screens, row.pointer, row.primary), row.expected);
    }
    EXPECT_FALSE(RecordingIndicatorPanel::screenFor(QRect(0, 0, 10, 10), {}, QPoint(0, 0), 0));
}

TEST(RecordingIndicatorPanelTest, PlacementIsSixteenPixelsInsideTheTopRight) {
    EXPECT_EQ(RecordingIndicatorPanel::placement({0, 0, 1920, 1080}), QRect(1584, 16, 320, 76));
    // Below a top panel, on a screen to the right of the first.
    EXPECT_EQ(RecordingIndicatorPanel::placement({1920, 32, 1280, 992}), QRect(2864, 48, 320, 76));
}

RecordingIndicatorNotice notice(Status status, std::string title = "Weekly sync",
                                std::optional<std::string> message = std::nullopt) {
    return {status, std::move(title), std::move(message)};
}

// Columns: the notice, its symbol, headline, second line and accessible
// text.
TEST(RecordingIndicatorPanelTest, TheViewsTexts) {
    const struct Row {
        RecordingIndicatorNotice notice;
        const char* symbol;
        const char* headline;
        const char* secondLine;
        const char* accessible;
    } rows[] = {
        {notice(Status::recording), "record.circle.fill", "Recording", "Weekly sync",
         "Mirvak. Recording. Weekly sync"},
        {notice(Status::degraded), "exclamationmark.circle.fill", "Recording with an issue", "Weekly sync",
         "Mirvak. Recording with an issue. Weekly sync"},
        {notice(Status::pausing), "pause.circle.fill", "Pausing\u2026", "Weekly sync",
         "Mirvak. Pausing\u2026. Weekly sync"},
        {notice(Status::stopping), "stop.circle.fill", "Stopping\u2026", "Weekly sync",
         "Mirvak. Stopping\u2026. Weekly sync"},
        {notice(Status::paused), "pause.circle.fill", "Recording paused", "Weekly sync",
         "Mirvak. Recording paused. Weekly sync"},
        {notice(Status::stopped), "stop.circle.fill", "Recording stopped", "Weekly sync",
         "Mirvak. Recording stopped. Weekly sync"},
        {notice(Status::savedWithWarnings), "exclamationmark.circle.fill", "Saved with warnings", "Weekly sync",
         "Mirvak. Saved with warnings. Weekly sync"},
        {notice(Status::failed), "xmark.octagon.fill", "Recording failed", "Weekly sync",
         "Mirvak. Recording failed. Weekly sync"},
        {notice(Status::recording, "", std::string("Moment marked \u00B7 0:42")), "bookmark.fill",
         "Moment marked \u00B7 0:42", "Mirvak", "Mirvak. Moment marked \u00B7 0:42. "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.headline);
        EXPECT_EQ(RecordingIndicatorView::symbol(row.notice), row.symbol);
        EXPECT_EQ(RecordingIndicatorView::headline(row.notice), row.headline);
        EXPECT_EQ(RecordingIndicatorView::secondLine(row.notice), row.secondLine);
        EXPECT_EQ(RecordingIndicatorView::accessibleText(row.notice), row.accessible);
    }
}

TEST(RecordingIndicatorPanelTest, StatusColours) {
    const Theme light;
    Theme dark;
    dark.scheme = Theme::Scheme::dark;
    const auto red = light.color(0xA40016, 0xFF9A9E);
    const auto amber = light.color(0x794100, 0xFFD080);
    EXPECT_EQ(RecordingIndicatorView::statusColor(Status::recording, light), red);
    EXPECT_EQ(RecordingIndicatorView::statusColor(Status::failed, dark), dark.color(0xA40016, 0xFF9A9E));
    EXPECT_EQ(RecordingIndicatorView::statusColor(Status::paused, light), amber);
    EXPECT_EQ(RecordingIndicatorView::statusColor(Status::savedWithWarnings, light), amber);
    EXPECT_FALSE(RecordingIndicatorView::statusColor(Status::stopped, light));
}

TEST(RecordingIndicatorPanelTest, APanelNotShownIgnoresADismissal) {
    RecordingIndicatorPanel panel;
    EXPECT_EQ(panel.windowTitle(), "Mirvak recording status");
    panel.display(std::nullopt);
    EXPECT_FALSE(panel.isPresented());
    EXPECT_FALSE(panel.isDismissing());
    EXPECT_FALSE(panel.targetWindowFrame()) << "no target window";
    // Reduce motion: a shown panel goes at once.
    panel.reduceMotion = [] { return true; };
    panel.display(notice(Status::recording));
    EXPECT_TRUE(panel.isPresented());
    EXPECT_EQ(panel.windowTitle(), "Mirvak \u2014 Recording");
    EXPECT_EQ(panel.view()->accessibleName(), "Mirvak. Recording. Weekly sync");
    panel.display(std::nullopt);
    EXPECT_FALSE(panel.isPresented());
    EXPECT_FALSE(panel.isVisible());
}

// The card is a status bar to a screen reader: the whole notice as its
// name, the second line as its description.
TEST(RecordingIndicatorPanelTest, TheCardReadsAsAStatusBar) {
    RecordingIndicatorView view;
    view.setNotice(notice(Status::recording, "Budget review", std::string("Moment marked \u00B7 0:05")));
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::StatusBar);
    EXPECT_EQ(card->text(QAccessible::Name).toStdString(), "Mirvak. Moment marked \u00B7 0:05. Budget review");
    EXPECT_EQ(card->text(QAccessible::Description).toStdString(), "Budget review");
    view.setNotice(notice(Status::paused));
    EXPECT_EQ(card->text(QAccessible::Name).toStdString(), "Mirvak. Recording paused. Weekly sync");
    EXPECT_EQ(card->text(QAccessible::Description).toStdString(), "Weekly sync");
}

// Each new notice of the shown panel is told through a notification that
// becomes showing with the notice's words, which screen readers speak
// without the focus going there; an alert event alone was never forwarded
// to them.
TEST(RecordingIndicatorPanelTest, EachNewNoticeShowsAsANotification) {
    RecordingIndicatorPanel panel;
    panel.reduceMotion = [] { return true; };
    // Columns: case, the notice, the words told.
    struct Case {
        const char* name;
        RecordingIndicatorNotice notice;
        std::string told;
    };
    const Case cases[] = {
        {"recording", notice(Status::recording), "Mirvak. Recording. Weekly sync"},
        {"a moment marked", notice(Status::recording, "Budget review", std::string("Moment marked \u00B7 0:05")),
         "Mirvak. Moment marked \u00B7 0:05. Budget review"},
        {"paused", notice(Status::paused), "Mirvak. Recording paused. Weekly sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.display(c.notice);
        QWidget* node = Announcement::node(panel.view());
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->isVisible());
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(node);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->role(), QAccessible::Notification);
        EXPECT_EQ(told->text(QAccessible::Name).toStdString(), c.told);
        EXPECT_FALSE(told->state().invisible);
        EXPECT_FALSE(told->state().focusable) << "the notice never takes the focus";
    }
    panel.display(std::nullopt);
    EXPECT_FALSE(Announcement::node(panel.view())->isVisible()) << "it goes with the panel";
}

// The second line as drawn reads at 4.5 : 1 on the card in both schemes,
// whatever the desktop shows below the translucent card: its strongest
// pixel against the card's own colour beside it.
TEST(RecordingIndicatorPanelTest, TheSecondLineReadsOnTheCard) {
    for (const bool dark : {false, true}) {
        for (const QColor& desktop : {QColor(Qt::black), QColor(Qt::white), QColor(0x3A, 0x3F, 0x47)}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + " over " + desktop.name().toStdString());
            Theme theme;
            theme.scheme = dark ? Theme::Scheme::dark : Theme::Scheme::light;
            RecordingIndicatorView view;
            view.resize(320, 76);
            view.setTheme(theme);
            view.setAttribute(Qt::WA_TranslucentBackground);
            view.setNotice(notice(Status::recording, "Budget review", std::string("Moment marked")));
            QImage card(320, 76, QImage::Format_ARGB32_Premultiplied);
            card.fill(desktop);
            view.render(&card, QPoint(), QRegion(), QWidget::DrawChildren);
            // The text column begins right of the badge; the second line
            // fills the lower half of the card.
            const QColor under = card.pixelColor(70, 72);
            double strongest = 1;
            for (int y = 40; y < 70; ++y) {
                for (int x = 62; x < 280; ++x) {
                    strongest = std::max(strongest, contrastRatio(card.pixelColor(x, y), under));
                }
            }
            EXPECT_GE(strongest, 4.5) << "on " << under.name().toStdString();
        }
    }
}

// A position chosen by dragging stays for as long as the panel is up; a
// panel presented anew is placed in its corner again.
TEST(RecordingIndicatorPanelTest, ANoticeWhileUpKeepsAMovedPanelAndANewPresentationPlacesItAgain) {
    RecordingIndicatorPanel panel;
    panel.reduceMotion = [] { return true; };
    panel.display(notice(Status::recording));
    const QPoint placed = panel.pos();
    panel.move(placed + QPoint(-300, 200)); // where a drag left it
    const QPoint moved = panel.pos();
    ASSERT_NE(moved, placed);
    panel.display(notice(Status::paused));
    EXPECT_EQ(panel.pos(), moved) << "a new notice while it is up";
    panel.display(std::nullopt);
    ASSERT_FALSE(panel.isPresented());
    panel.display(notice(Status::recording));
    EXPECT_EQ(panel.pos(), placed) << "presented anew";
}

// The eight statuses and a marked moment, light and dark, each on a
// backdrop of the window colour, for a person to look at.
TEST(RecordingIndicatorPanelTest, Pictures) {
    const RecordingIndicatorNotice notices[] = {
        notice(Status::recording),
        notice(Status::degraded),
        notice(Status::pausing),
        notice(Status::stopping),
        notice(Status::paused),
        notice(Status::stopped),
        notice(Status::savedWithWarnings),
        notice(Status::failed, "A very long meeting title that cannot fit on the second line of the panel"),
        notice(Status::recording, "Weekly sync", std::string("Moment marked \u00B7 0:42")),
    };
    for (const bool dark : {false, true}) {
        Theme theme;
        theme.scheme = dark ? Theme::Scheme::dark : Theme::Scheme::light;
        const int gap = 12;
        QImage sheet(320 + 2 * gap, static_cast<int>(std::size(notices)) * (76 + gap) + gap, QImage::Format_ARGB32);
        sheet.fill(dark ? QColor(0x3A, 0x3F, 0x47) : QColor(0xC8, 0xD0, 0xDA));
        QPainter painter(&sheet);
        RecordingIndicatorView view;
        view.resize(320, 76);
        view.setTheme(theme);
        view.setAttribute(Qt::WA_TranslucentBackground);
        for (std::size_t index = 0; index < std::size(notices); ++index) {
            view.setNotice(notices[index]);
            QImage card(320, 76, QImage::Format_ARGB32_Premultiplied);
            card.fill(Qt::transparent);
            view.render(&card, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.drawImage(gap, gap + static_cast<int>(index) * (76 + gap), card);
        }
        painter.end();
        const std::string name = std::string("recording-indicator-") + (dark ? "dark" : "light") + ".png";
        ASSERT_TRUE(sheet.save(QString::fromStdString(testArtifact(name).string()), "PNG"));
    }
}

} // namespace
} // namespace mirvak::test
