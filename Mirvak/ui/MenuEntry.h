#pragma once

#include <QKeySequence>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace mirvak {

// One line of a menu as the rules that build menus describe it: an item
// with an action, a plain-text line (shown as a disabled item), a
// separator or a submenu whose lines are built each time it opens. `name` identifies the line across rebuilds and becomes the
// action's object name, so tests and the launcher's actions find items by
// it rather than by their (changing) titles.
struct MenuEntry {
    enum class Kind { action,
                      text,
                      separator,
                      submenu };

    Kind kind = Kind::action;
    std::string name;
    std::string title;
    bool enabled = true;
    QKeySequence shortcut;
    // Where the shortcut works: in the item's window, or (Quit) in every
    // window of the application.
    Qt::ShortcutContext shortcutContext = Qt::WindowShortcut;
    // A toggle item shows a check mark while on; none for plain items.
    std::optional<bool> checked;
    std::function<void()> action;
    // A submenu's lines, asked for each time it opens (so a change of the
    // recorder never rebuilds a closed submenu).
    std::function<std::vector<MenuEntry>()> content;

    static MenuEntry item(std::string name, std::string title, bool enabled, std::function<void()> action,
                          QKeySequence shortcut = {});
    static MenuEntry text(std::string name, std::string title);
    static MenuEntry separator(std::string name);
    static MenuEntry submenu(std::string name, std::string title, bool enabled,
                             std::function<std::vector<MenuEntry>()> content);
};

// Brings `menu` in line with `entries`. When the menu already holds the
// same lines (the same names in the same order) each item is updated in
// place, so that a menu open on screen stays open while the recorder
// changes; otherwise the menu is emptied and refilled. Every item is an
// ActionMenuItem holding the entry's action. Plain-text lines are disabled
// items. With `after`, only the lines below that action are the entries'
// (a menu whose first items are managed elsewhere).
void syncMenu(QMenu& menu, const std::vector<MenuEntry>& entries, QAction* after = nullptr);

// The entries' lines as "name" or "name (disabled)", for diagnostics.
std::string describe(const std::vector<MenuEntry>& entries);

} // namespace mirvak
