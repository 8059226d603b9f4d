// The tests' clicks through the X server: a click waits until its control
// can take it, so that a control enabled a moment later (a sheet's button
// enabled once its work is ready) is not clicked while a click does nothing,
// and a control that moved between the aim and the press is clicked again
// where it stands.
#include "tests/support/app/ScreenClicks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mirvak::test {
namespace {

class ScreenClicksTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setWindowTitle("Screen clicks");
        auto* layout = new QVBoxLayout(window.get());
        button = new QPushButton("Export", window.get());
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window->resize(240, 120);
        window->show();
    }

public:
    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    int clicks = 0;
};

// Each row: what stands in the click's way at first, and what takes it away
// a moment later.
TEST_F(ScreenClicksTest, AClickWaitsUntilItsControlCanTakeIt) {
    struct Case {
        const char* name;
        std::function<void(ScreenClicksTest&)> block;
        std::function<void(ScreenClicksTest&)> release;
    };
    const Case cases[] = {
        {"the button is disabled", [](ScreenClicksTest& t) { t.button->setEnabled(false); },
         [](ScreenClicksTest& t) { t.button->setEnabled(true); }},
        {"the window holding it is disabled", [](ScreenClicksTest& t) { t.window->setEnabled(false); },
         [](ScreenClicksTest& t) { t.window->setEnabled(true); }},
        {"the button is hidden", [](ScreenClicksTest& t) { t.button->hide(); },
         [](ScreenClicksTest& t) { t.button->show(); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        clicks = 0;
        row.block(*this);
        QTimer::singleShot(700, [this, &row] { row.release(*this); });
        ASSERT_TRUE(clickOn(button));
        ASSERT_TRUE(processEventsUntil([&] { return clicks == 1; }));
    }
}

TEST_F(ScreenClicksTest, AControlThatNeverTakesTheClickOrGoesAwayFailsTheClick) {
    button->setEnabled(false);
    EXPECT_FALSE(awaitClickable(button, std::chrono::seconds(1)));
    EXPECT_EQ(clicks, 0);

    QTimer::singleShot(300, [this] { delete button; });
    EXPECT_FALSE(awaitClickable(button, std::chrono::seconds(20)));
    EXPECT_FALSE(clickOn(nullptr));
}

TEST_F(ScreenClicksTest, AMenuItemIsClickedOnceItIsEnabled) {
    QMenu menu;
    QAction* copy = menu.addAction("Copy");
    copy->setEnabled(false);
    int triggered = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++triggered; });
    menu.popup(window->mapToGlobal(QPoint(20, 20)));
    QTimer::singleShot(700, [copy] { copy->setEnabled(true); });
    ASSERT_TRUE(clickOnAction(&menu, copy));
    ASSERT_TRUE(processEventsUntil([&] { return triggered == 1; }));
}

// Moves `widget` 50 px down (back to the top past 300 px) each time the
// pointer comes over it, before the press that follows reaches the window:
// as a section above the widget that finishes loading pushes it down
// between a test's aim and its click.
class MovesUnderThePointer : public QObject {
public:
    MovesUnderThePointer(QWidget* widget, int times) : widget_(widget), times_(times) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~MovesUnderThePointer() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Enter && times_ > 0) {
            --times_;
            widget_->move(widget_->x(), 10 + (widget_->y() - 10 + 50) % 300);
        }
        return false;
    }

private:
    QWidget* widget_;
    int times_;
};

// Columns: how often the button moves under the pointer, whether the click
// succeeds, and the clicks the button then takes.
TEST(ScreenClicksMovedTest, AControlThatMovedBeforeThePressIsClickedWhereItStands) {
    struct Case {
        const char* name;
        int moves;
        bool clicked;
        int clicks;
    };
    const Case cases[] = {
        {"it stays", 0, true, 1},
        {"it moves once", 1, true, 1},
        {"it moves at every aim", 1000, false, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // No layout: the button stands where it is put, at once.
        QWidget window;
        window.setWindowTitle("Screen clicks");
        window.resize(240, 360);
        auto* button = new QPushButton("Export", &window);
        button->setGeometry(10, 10, 120, 40);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        window.show();
        ASSERT_TRUE(awaitClickable(button));
        // From outside the window, so that the aim is a move.
        ASSERT_TRUE(runXdotool({"mousemove", "--sync", "0", "0"}));
        MovesUnderThePointer moves(button, row.moves);
        EXPECT_EQ(clickOn(button), row.clicked);
        processEventsUntil([&] { return clicks >= row.clicks; });
        EXPECT_EQ(clicks, row.clicks);
    }
}

} // namespace
} // namespace mirvak::test
