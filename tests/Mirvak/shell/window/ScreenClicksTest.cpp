// The tests' clicks through the X server: a click waits until its control
// can take it, so that a control enabled a moment later (a sheet's button
// enabled once its work is ready) is not clicked while a click does nothing.
#include "tests/support/app/ScreenClicks.h"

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

} // namespace
} // namespace mirvak::test
