// A list described row by row to assistive technologies: one focused node
// at a time, wherever the focus is and however the rows change under it.
#include "Mirvak/ui/ItemViewAccessible.h"
#include "tests/support/qt/FocusedNodes.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::focusedNode;
using test::focusedNodes;

class ItemViewFocusTest : public testing::Test {
protected:
    ItemViewFocusTest() {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        field->setAccessibleName("Search");
        list = new QListWidget(&window);
        list->setAccessibleName("Meetings");
        ItemViewAccessible::install(list);
        layout->addWidget(field);
        layout->addWidget(list);
        fill({"Budget review", "Hiring panel", "Design critique"});
        window.show();
        QApplication::setActiveWindow(&window);
    }

    void fill(const QStringList& titles) {
        list->clear();
        list->addItems(titles);
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QListWidget* list = nullptr;
};

// The list read as focused together with its current row.
TEST_F(ItemViewFocusTest, OneNodeReadsAsFocusedWhereverTheFocusIs) {
    // Columns: case, what is done, the nodes then focused.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> focused;
    };
    const std::string listNode = focusedNode("Meetings", QAccessible::List);
    const Case cases[] = {
        // Taking the focus, the list makes its first row current.
        {"the list", [this] { list->setFocus(); }, {focusedNode("Budget review", QAccessible::ListItem)}},
        {"the list at its second row",
         [this] {
             list->setFocus();
             list->setCurrentRow(1);
         },
         {focusedNode("Hiring panel", QAccessible::ListItem)}},
        {"the field after the list", [this] { field->setFocus(); }, {focusedNode("Search", QAccessible::EditableText)}},
        {"the list again", [this] { list->setFocus(); }, {focusedNode("Hiring panel", QAccessible::ListItem)}},
        // A row removed under the focus (the meeting moved to the Trash):
        // the row that takes its place is the focused one.
        {"the current row removed",
         [this] { delete list->takeItem(1); },
         {focusedNode("Design critique", QAccessible::ListItem)}},
        // The rows made anew, as a list of matches refills: no row is
        // current until one is chosen, so the list itself is focused.
        {"the rows made anew",
         [this] { fill({"Design critique"}); },
         {listNode}},
        {"the list emptied, the focus moved on",
         [this] {
             list->setCurrentRow(0);
             fill({});
             field->setFocus();
         },
         {focusedNode("Search", QAccessible::EditableText)}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.act();
        QApplication::processEvents();
        EXPECT_EQ(focusedNodes(QAccessible::queryAccessibleInterface(&window)), row.focused);
    }
}

} // namespace
} // namespace mirvak
