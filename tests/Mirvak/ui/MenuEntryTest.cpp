// Menus brought in line with their entries: items updated in place, and a
// submenu whose lines are asked for only when it opens.
#include "Mirvak/ui/ActionMenuItem.h"
#include "Mirvak/ui/MenuEntry.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(MenuEntryTest, SubmenuIsBuiltWhenItOpensAndKeptAcrossUpdates) {
    QMenu menu;
    int builds = 0;
    bool ticked = false;
    auto entries = [&](bool enabled) {
        return std::vector<MenuEntry>{
            MenuEntry::item("first", "First", true, [] {}),
            MenuEntry::submenu("more", "More", enabled,
                               [&] {
                                   ++builds;
                                   MenuEntry line = MenuEntry::item("tick", "Tick", true, [] {});
                                   line.checked = ticked;
                                   return std::vector<MenuEntry>{line};
                               }),
        };
    };
    syncMenu(menu, entries(true));
    QAction* item = menu.actions()[1];
    ASSERT_TRUE(item->menu());
    EXPECT_EQ(item->menu()->objectName(), "moreMenu");
    EXPECT_EQ(builds, 0) << "nothing is built before it opens";

    // Updates keep the same item and submenu, and still build nothing.
    for (int key = 0; key < 20; ++key) {
        syncMenu(menu, entries(key % 2 == 0));
    }
    EXPECT_EQ(menu.actions()[1], item);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(builds, 0);

    ticked = true;
    emit item->menu()->aboutToShow();
    EXPECT_EQ(builds, 1);
    ASSERT_EQ(item->menu()->actions().size(), 1);
    EXPECT_TRUE(item->menu()->actions()[0]->isChecked());
    EXPECT_EQ(describe(entries(false)), "first\nmore (disabled)\n");

    // Replaced by a plain item, the submenu goes.
    syncMenu(menu, {MenuEntry::item("first", "First", true, [] {}), MenuEntry::item("more", "More", true, [] {})});
    EXPECT_FALSE(menu.actions()[1]->menu());
}

} // namespace
} // namespace mirvak
