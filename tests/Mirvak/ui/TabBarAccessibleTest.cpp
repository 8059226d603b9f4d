// A tab bar to assistive technologies: one focused node at a time.
#include "Mirvak/ui/TabBarAccessible.h"
#include "tests/support/qt/FocusedNodes.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::focusedNodes;

// While the bar had the focus, the tab widget, the bar and the chosen tab
// all read as focused.
TEST(TabBarAccessibleTest, OneNodeReadsAsFocusedWhereverTheFocusIs) {
    TabBarAccessible::install();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    auto* field = new QLineEdit;
    field->setAccessibleName("Field");
    tabs->addTab(field, "General");
    tabs->addTab(new QWidget, "Calendars");
    window.show();
    QApplication::setActiveWindow(&window);
    // Columns: case, what takes the focus, the one node then focused.
    struct Case {
        const char* name;
        QWidget* focused;
        std::string node;
    };
    for (const Case& row : {Case{"the bar", tabs->tabBar(), "General (role " + std::to_string(QAccessible::PageTab) + ")"},
                            Case{"the pane's field", field, "Field (role " + std::to_string(QAccessible::EditableText) + ")"},
                            Case{"the tab widget", tabs, "General (role " + std::to_string(QAccessible::PageTab) + ")"}}) {
        SCOPED_TRACE(row.name);
        row.focused->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(focusedNodes(QAccessible::queryAccessibleInterface(&window)), std::vector<std::string>{row.node});
    }
}

// Settings' first tab kept reading as focused while the focus was in its
// pane: two focused nodes at once.
TEST(TabBarAccessibleTest, TheChosenTabIsFocusedOnlyWhileTheBarHasTheFocus) {
    TabBarAccessible::install();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    auto* field = new QLineEdit;
    tabs->addTab(field, "General");
    tabs->addTab(new QWidget, "&Calendars");
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
    ASSERT_TRUE(bar);
    ASSERT_GE(bar->childCount(), 2);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "General");
    EXPECT_FALSE(bar->child(0)->state().focused) << "the focus is in the pane";
    EXPECT_TRUE(bar->child(0)->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(field)->state().focused);

    tabs->tabBar()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(bar->child(0)->state().focused);
    EXPECT_FALSE(bar->child(1)->state().focused);
    EXPECT_EQ(bar->focusChild(), bar->child(0));
    EXPECT_EQ(bar->indexOfChild(bar->child(1)), 1);
    EXPECT_EQ(bar->child(1)->role(), QAccessible::PageTab);
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name), "Calendars") << "read without the mnemonic";
    EXPECT_EQ(bar->child(1)->parent(), bar);

    // A screen reader chooses a tab by pressing it.
    QAccessibleActionInterface* press = bar->child(1)->actionInterface();
    ASSERT_TRUE(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(bar->child(1)->state().selected);
    EXPECT_FALSE(bar->child(0)->state().selected);
    tabs->setTabEnabled(0, false);
    EXPECT_TRUE(bar->child(0)->state().disabled);
    bar->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs->currentIndex(), 1) << "a disabled tab is not chosen";
}

} // namespace
} // namespace mirvak
