// User texts placed in controls that read "&" as a mnemonic mark: each
// control shows the text as written and takes no mnemonic from it.
#include "Mirvak/ui/MenuEntry.h"
#include "Mirvak/ui/MnemonicText.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// name, the user's text.
struct UserText {
    const char* name;
    const char* text;
};

const UserText userTexts[] = {
    {"ampersand between words", "R&D review"},
    {"spaced ampersand", "Birthdays & Anniversaries"},
    {"doubled already", "Q&&A"},
    {"trailing ampersand", "Salt &"},
    {"leading ampersand", "&Co weekly"},
    {"none", "Planning"},
};

TEST(MnemonicTextTest, ControlsShowTheUsersTextAndTakeNoMnemonicFromIt) {
    for (const UserText& each : userTexts) {
        SCOPED_TRACE(each.name);
        const QString text = QString::fromUtf8(each.text);
        const QString escaped = literalMnemonicText(std::string(each.text));

        EXPECT_TRUE(QKeySequence::mnemonic(escaped).isEmpty());
        QPushButton button(escaped);
        EXPECT_TRUE(button.shortcut().isEmpty());
        QCheckBox box(escaped);
        EXPECT_TRUE(box.shortcut().isEmpty());
        // An action's icon text is its text as a menu shows it, marks removed.
        QAction action(escaped);
        EXPECT_EQ(action.iconText(), text);

        // Menu entries are plain texts by contract.
        QMenu menu;
        syncMenu(menu, {MenuEntry::item("line", each.text, true, [] {}),
                        MenuEntry::submenu("more", each.text, true, [] { return std::vector<MenuEntry>{}; })});
        ASSERT_EQ(menu.actions().size(), 2);
        for (QAction* line : menu.actions()) {
            EXPECT_EQ(line->iconText(), text);
            EXPECT_TRUE(QKeySequence::mnemonic(line->text()).isEmpty());
        }
    }
}

} // namespace
} // namespace mirvak
