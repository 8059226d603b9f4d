// A button in a scrolling page, as a screen reader is told of it: placed
// where it shows through the viewport and the window, off screen when it
// shows nowhere, and otherwise read and pressed as a push button.
#include "Mirvak/ui/ClippedButtonAccessible.h"

#include "tests/support/qt/ProcessEvents.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

QRect onScreen(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

// A window of 300 × 200: a viewport 150 high over a footer with Back, the
// page 600 high with the button at 300–330 in it.
class ClippedButtonAccessibleTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setFixedSize(300, 200);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        scroll = new QScrollArea(window.get());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(150);
        auto* page = new QWidget;
        page->setFixedSize(300, 600);
        button = new QPushButton("&Play", page);
        button->setGeometry(20, 300, 120, 30);
        ClippedButtonAccessible::install(button);
        scroll->setWidget(page);
        column->addWidget(scroll);
        back = new QPushButton("Back", window.get());
        back->setFixedHeight(50);
        column->addWidget(back);
        window->move(40, 60);
        window->show();
        ASSERT_TRUE(test::processEventsUntil([&] { return scroll->viewport()->height() == 150; }));
        described = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(described, nullptr);
    }

    std::unique_ptr<QWidget> window;
    QScrollArea* scroll = nullptr;
    QPushButton* button = nullptr;
    QPushButton* back = nullptr;
    QAccessibleInterface* described = nullptr;
};

TEST_F(ClippedButtonAccessibleTest, ItsPlaceIsThePartThatShows) {
    ASSERT_NE(dynamic_cast<ClippedButtonAccessible*>(described), nullptr);
    const QRect viewport = onScreen(scroll->viewport());
    ASSERT_EQ(viewport.height(), 150);
    // scrolled to; how much of the button's height shows
    const struct {
        const char* name;
        int scrolledTo;
        int shownHeight;
    } rows[] = {
        {"wholly below the viewport, over the footer", 0, 0},
        {"half under the viewport's bottom edge", 165, 15},
        {"whole in view", 250, 30},
        {"partly scrolled off the top", 320, 10},
        {"wholly above the viewport", 450, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scroll->verticalScrollBar()->setValue(row.scrolledTo);
        ASSERT_EQ(scroll->verticalScrollBar()->value(), row.scrolledTo);
        const QRect reported = described->rect();
        EXPECT_EQ(reported.height(), row.shownHeight);
        EXPECT_EQ(reported, row.shownHeight ? onScreen(button) & viewport : QRect());
        EXPECT_EQ(reported, ClippedButtonAccessible::shownRect(button));
        EXPECT_FALSE(reported.intersects(onScreen(back))) << "reported on top of the footer";
        EXPECT_EQ(described->state().offscreen, row.shownHeight == 0);
        EXPECT_FALSE(described->state().invisible);
    }

    // The window clips too: a button reaching past its right edge.
    scroll->verticalScrollBar()->setValue(250);
    button->setGeometry(240, 300, 120, 30);
    EXPECT_EQ(described->rect(), QRect(onScreen(button).topLeft(), QSize(60, 30)));
    // A hidden button has no place and reads as invisible.
    button->hide();
    EXPECT_EQ(described->rect(), QRect());
    EXPECT_TRUE(described->state().invisible);
}

TEST_F(ClippedButtonAccessibleTest, ItReadsAndPressesAsAPushButton) {
    EXPECT_EQ(described->role(), QAccessible::Button);
    // button text, accessible name → name read
    const struct {
        const char* text;
        const char* accessibleName;
        const char* read;
    } names[] = {
        {"&Play", "", "Play"},
        {"Fish && Chips", "", "Fish & Chips"},
        {"&Play", "Play Test Recording", "Play Test Recording"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.text);
        button->setText(name.text);
        button->setAccessibleName(name.accessibleName);
        EXPECT_EQ(described->text(QAccessible::Name), name.read);
    }
    EXPECT_FALSE(described->state().defaultButton);
    button->setDefault(true);
    EXPECT_TRUE(described->state().defaultButton);

    // Press clicks it, scrolled out of view as it is; a disabled one offers
    // no Press.
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QAccessibleActionInterface* actions = described->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()), QStringList{"Space"});
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::processEventsUntil([&] { return clicks == 1; }));
    button->setEnabled(false);
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// A description Qt made before the install gives way to this one.
TEST(ClippedButtonAccessibleInstallTest, ReplacesADescriptionMadeBefore) {
    QWidget window;
    auto* button = new QPushButton("Record", &window);
    QAccessibleInterface* before = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(dynamic_cast<ClippedButtonAccessible*>(before), nullptr);
    ClippedButtonAccessible::install(button);
    EXPECT_NE(dynamic_cast<ClippedButtonAccessible*>(QAccessible::queryAccessibleInterface(button)), nullptr);
}

} // namespace
} // namespace mirvak
