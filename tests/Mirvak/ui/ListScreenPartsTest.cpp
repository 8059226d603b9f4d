// The shared parts of the list screens: the scroll pane's set-up, what a
// list screen shows below its header, and the pages that show it.
#include "Mirvak/ui/ListBody.h"
#include "Mirvak/ui/ListBodyPages.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SkeletonListRows.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

TEST(ScrollPaneTest, MostPanesScrollOneColumnThatFollowsTheWidth) {
    QWidget parent;
    QScrollArea* area = ScrollPane().make(&parent);
    EXPECT_EQ(area->parentWidget(), &parent);
    EXPECT_TRUE(area->objectName().isEmpty());
    EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(area->widgetResizable());
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(area->widget(), nullptr);
}

TEST(ScrollPaneTest, APaneChangesOnlyWhatItNames) {
    QWidget parent;
    QScrollArea* grid = ScrollPane()
                            .named("grid")
                            .contentKeepsItsSize()
                            .horizontalBar(Qt::ScrollBarAsNeeded)
                            .verticalBar(Qt::ScrollBarAlwaysOn)
                            .make(&parent);
    EXPECT_EQ(grid->objectName(), "grid");
    EXPECT_EQ(grid->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(grid->widgetResizable());
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // A view that is itself the scroll area is set up the same way.
    QScrollArea own;
    ScrollPane().named("own").verticalBar(Qt::ScrollBarAlwaysOn).setUp(&own);
    EXPECT_EQ(own.objectName(), "own");
    EXPECT_EQ(own.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(own.widgetResizable());
    EXPECT_EQ(own.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(own.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// A pane is no Tab stop of its own (a screen reader would announce a pane
// without a name): Tab goes from the control before it to the first one in
// it, and a page key the control leaves unused scrolls the pane.
TEST(ScrollPaneTest, TabGoesThroughThePaneToItsControls) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton("Before", &window);
    column->addWidget(before);
    QScrollArea* pane = ScrollPane().make(&window);
    column->addWidget(pane);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    auto* inside = new QPushButton("Inside", content);
    rows->addWidget(inside);
    rows->addSpacing(2000);
    pane->setWidget(content);
    window.resize(300, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(pane->focusPolicy(), Qt::NoFocus);

    const auto press = [](QWidget* widget, Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    press(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inside);
    press(inside, Qt::Key_PageDown);
    EXPECT_GT(pane->verticalScrollBar()->value(), 0);
}

TEST(ListBodyTest, RowsWinOverLoadingAndTheEmptyStateWaitsForTheLoad) {
    // isEmpty, loaded, body
    struct Case {
        const char* name;
        bool isEmpty;
        bool loaded;
        ListBody body;
    };
    const Case cases[] = {
        {"nothing yet known", true, false, ListBody::loading},
        {"loaded, nothing", true, true, ListBody::empty},
        {"rows before the load ended", false, false, ListBody::list},
        {"loaded rows", false, true, ListBody::list},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listBody(c.isEmpty, c.loaded), c.body);
    }
}

TEST(ListBodyPagesTest, ShowsThePageOfEachBodyAndStartsLoading) {
    ListBodyPages pages(3, "Loading things");
    auto* empty = new QWidget();
    auto* list = new QWidget();
    pages.setEmptyPage(empty);
    pages.setListPage(list);
    EXPECT_EQ(empty->parentWidget(), &pages);
    EXPECT_EQ(list->parentWidget(), &pages);

    ASSERT_NE(pages.loadingRows(), nullptr);
    EXPECT_EQ(pages.loadingRows()->count(), 3);
    EXPECT_EQ(pages.loadingRows()->accessibleName(), "Loading things");
    EXPECT_EQ(pages.body(), ListBody::loading);
    EXPECT_EQ(pages.shownPage(), pages.loadingRows());

    pages.showBody(ListBody::list);
    EXPECT_EQ(pages.body(), ListBody::list);
    EXPECT_EQ(pages.shownPage(), list);
    EXPECT_EQ(pages.currentWidget(), list);

    pages.showBody(ListBody::empty);
    EXPECT_EQ(pages.shownPage(), empty);

    pages.showBody(ListBody::loading);
    EXPECT_EQ(pages.shownPage(), pages.loadingRows());
    EXPECT_TRUE(pages.currentWidget()->isAncestorOf(pages.loadingRows()));
}

} // namespace
} // namespace mirvak
