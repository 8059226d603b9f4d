// The shared parts of the list screens: the scroll pane's set-up, what a
// list screen shows below its header, and the pages that show it.
#include "Mirvak/ui/ListBody.h"
#include "Mirvak/ui/ListBodyPages.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SkeletonListRows.h"

#include <QScrollArea>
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
