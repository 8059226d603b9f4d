// The descriptions assistive technologies get of what Qt alone would hide:
// popup windows under the application, and the drawn parts and row widgets
// of a list.
#include "Mirvak/ui/ApplicationAccessible.h"
#include "Mirvak/ui/ItemViewAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFrame>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QWindow>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// An open popup is one of the application's children, found by its
// window's root like every other window.
TEST(ApplicationAccessibleTest, AnOpenPopupIsAChildOfTheApplication) {
    // Asked once before, as the desktop's bridge may have done.
    ASSERT_NE(QAccessible::queryAccessibleInterface(qApp), nullptr);
    ApplicationAccessible::install();
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(dynamic_cast<ApplicationAccessible*>(application), nullptr);
    EXPECT_EQ(application->role(), QAccessible::Application);
    EXPECT_EQ(application->text(QAccessible::Name), QGuiApplication::applicationName());

    QWidget window;
    window.setWindowTitle("Meetings");
    window.show();
    QFrame popup(&window, Qt::Popup);
    popup.setAccessibleName("Filters");
    auto* apply = new QPushButton("Only Starred", &popup);
    (void)apply;
    popup.show();
    QApplication::processEvents();

    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&popup);
    const int index = application->indexOfChild(shown);
    ASSERT_GE(index, 0);
    EXPECT_EQ(application->child(index), shown);
    EXPECT_GE(application->indexOfChild(QAccessible::queryAccessibleInterface(&window)), 0);
    ASSERT_EQ(shown->childCount(), 1);
    EXPECT_EQ(shown->child(0)->text(QAccessible::Name), "Only Starred");
    popup.hide();
}

class ItemViewAccessibleTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* title : {"Budget review", "Design critique"}) {
            auto* item = new QStandardItem(title);
            item->setData(QString(title) + " description", Qt::AccessibleDescriptionRole);
            model.appendRow(item);
        }
        model.appendRow(new QStandardItem()); // the footer's row
        view.setModel(&model);
        view.setAccessibleName("Recordings");
        ASSERT_NE(QAccessible::queryAccessibleInterface(&view), nullptr); // Qt's own, made first
        view.resize(400, 300);
        ItemViewAccessible::install(&view, [this](const QModelIndex& index) {
            if (index.row() >= 2) {
                return std::vector<ItemViewAccessible::Part>{};
            }
            const QRect row = view.visualRect(index);
            const int at = index.row();
            return std::vector<ItemViewAccessible::Part>{
                {QAccessible::Button, "Open", QRect(row.right() - 50, row.top(), 50, row.height()), at == 0,
                 [this, at] { pressed.push_back(at); }}};
        });
        footer = new QPushButton("Load More Recordings");
        view.setIndexWidget(model.index(2, 0), footer);
        view.show();
        QApplication::processEvents();
    }

    QStandardItemModel model;
    QListView view;
    QPushButton* footer = nullptr;
    std::vector<int> pressed;
};

// Rows are list items with their texts; a row's drawn part is a button
// inside it that presses only while enabled; the widget set on a row is
// that row's child.
TEST_F(ItemViewAccessibleTest, RowsHoldTheirDrawnPartsAndWidgets) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Recordings");
    ASSERT_EQ(list->childCount(), 3);

    QAccessibleInterface* first = list->child(0);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), "Budget review");
    EXPECT_EQ(first->text(QAccessible::Description), "Budget review description");
    EXPECT_EQ(first->rect(), QRect(view.viewport()->mapToGlobal(view.visualRect(model.index(0, 0)).topLeft()),
                                   view.visualRect(model.index(0, 0)).size()));
    ASSERT_EQ(first->childCount(), 1);
    QAccessibleInterface* open = first->child(0);
    EXPECT_EQ(open->text(QAccessible::Name), "Open");
    EXPECT_EQ(open->parent(), first);
    open->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QAccessibleInterface* second = list->child(1)->child(0);
    EXPECT_TRUE(second->state().disabled);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, std::vector<int>{0});

    QAccessibleInterface* last = list->child(2);
    ASSERT_EQ(last->childCount(), 1);
    EXPECT_EQ(last->child(0), QAccessible::queryAccessibleInterface(footer));
    EXPECT_EQ(last->child(0)->text(QAccessible::Name), "Load More Recordings");

    // Selection and focus follow the view.
    view.setFocus();
    view.setCurrentIndex(model.index(1, 0));
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
}

// After the rows change, a row's description names the row now at its
// place, and rows that are gone are gone from the list.
TEST_F(ItemViewAccessibleTest, ChangedRowsAreDescribedAfresh) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_EQ(list->child(0)->text(QAccessible::Name), "Budget review");
    model.removeRow(0);
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Design critique");
    EXPECT_EQ(list->child(2), nullptr);
}

} // namespace
} // namespace mirvak
