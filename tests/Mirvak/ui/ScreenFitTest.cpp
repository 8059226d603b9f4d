// Top-level windows kept inside the available area of their screen.
#include "Mirvak/ui/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Columns: the available area of the screen; the window's frame size;
// where its top-left corner goes.
TEST(ScreenFitTest, CentredInsideTheAvailableAreaNeverOffIt) {
    const struct {
        const char* name;
        QRect available;
        QSize frame;
        QPoint origin;
    } rows[] = {
        {"room to spare", {0, 0, 1920, 1080}, {740, 820}, {590, 130}},
        {"second screen to the right", {1920, 0, 1280, 1024}, {740, 820}, {2190, 102}},
        {"below a top panel", {0, 32, 1366, 736}, {740, 736}, {313, 32}},
        {"taller than the screen", {0, 0, 1024, 600}, {740, 820}, {142, 0}},
        {"wider than the screen", {100, 0, 640, 900}, {740, 820}, {100, 40}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(centredOrigin(row.available, row.frame), row.origin);
    }
}

// Columns: the size a window asks for; the available area's size; the
// frame round the window; the size it gets.
TEST(ScreenFitTest, ASizeShrinksToTheAreaLessTheFrame) {
    const struct {
        const char* name;
        QSize wanted;
        QSize available;
        QMargins frame;
        QSize size;
    } rows[] = {
        {"fits as asked", {1180, 780}, {1920, 1080}, {1, 24, 1, 1}, {1180, 780}},
        {"200 % on 1920 x 1080", {1180, 780}, {960, 540}, {1, 24, 1, 1}, {958, 515}},
        {"144-dpi font on 1920 x 1080", {1180, 780}, {1280, 720}, {1, 24, 1, 1}, {1180, 695}},
        {"exactly the area", {960, 540}, {960, 540}, {}, {960, 540}},
        {"a frame larger than the area", {400, 300}, {10, 10}, {20, 20, 20, 20}, {1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sizeWithin(row.wanted, row.available, row.frame), row.size);
    }
}

// A window that prefers more than the screen has opens inside the screen
// with its minimum lowered to fit; one that fits keeps what it asked for.
TEST(ScreenFitTest, AWindowOpensInsideItsScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();

    QWidget large;
    fitOnScreen(large, available.size() + QSize(500, 400), available.size() + QSize(200, 200));
    EXPECT_LE(large.minimumWidth(), available.width());
    EXPECT_LT(large.minimumHeight(), available.height()) << "room for a title bar";
    large.show();
    QApplication::processEvents();
    const QRect placed(large.pos(), large.frameGeometry().size());
    EXPECT_TRUE(available.contains(placed)) << "the window inside the available area: " << placed.x() << ","
                                            << placed.y() << " " << placed.width() << "x" << placed.height() << " in "
                                            << available.width() << "x" << available.height();

    QWidget small;
    fitOnScreen(small, QSize(300, 200), QSize(200, 100));
    EXPECT_EQ(small.size(), QSize(300, 200));
    EXPECT_EQ(small.minimumSize(), QSize(200, 100));
    EXPECT_TRUE(available.contains(QRect(small.pos(), small.size())));
    EXPECT_NEAR(small.pos().x() + 150, available.center().x(), 6) << "centred (with its frame)";
}

// A sheet is sized inside its parent's screen and keeps the minimum its
// layout needs on a side given as 0; Qt places it over the parent.
TEST(ScreenFitTest, ASheetFitsItsParentsScreenAndLeavesAMinimumOfNoneToItsLayout) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();

    QWidget parent;
    QDialog tall(&parent);
    auto* column = new QVBoxLayout(&tall);
    auto* content = new QWidget(&tall);
    content->setMinimumHeight(300);
    column->addWidget(content);
    fitSheetOnScreen(tall, QSize(480, available.height() + 200), QSize(480, 0));
    EXPECT_EQ(tall.minimumWidth(), 480);
    EXPECT_LT(tall.height(), available.height()) << "as high as fits, with room for a title bar";
    EXPECT_FALSE(tall.testAttribute(Qt::WA_Moved)) << "placed over its parent as dialogs are";
    column->activate();
    EXPECT_GE(tall.minimumHeight(), 300) << "the layout's minimum";

    QDialog wide(&parent);
    fitSheetOnScreen(wide, QSize(available.width() + 300, 200), QSize(available.width() + 100, 100));
    EXPECT_LT(wide.width(), available.width());
    EXPECT_LT(wide.minimumWidth(), available.width());
    EXPECT_EQ(wide.minimumHeight(), 100);
}

} // namespace
} // namespace mirvak
