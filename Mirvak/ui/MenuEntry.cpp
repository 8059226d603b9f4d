/*
 * Turns lists of `MenuEntry` values into the actions of a QMenu and keeps the two in step.
 * `syncMenu` asks `sameLines` whether the present actions can be reused; if so it updates them in
 * place, otherwise it removes them and builds new ones, and both ways end in `apply`. A submenu
 * holds only the function that yields its lines and runs `syncMenu` on itself when it is about to
 * show, so nested menus work by recursion. Reuse depends on the names, their order and the kind of
 * line; titles, states, shortcuts and handlers may change without a rebuild.
 */
#include "Mirvak/ui/MenuEntry.h"

#include "Mirvak/ui/ActionMenuItem.h"
#include "Mirvak/ui/MnemonicText.h"

#include <QMenu>

namespace mirvak {

// `checked` and `shortcutContext` keep their defaults; for a toggle or an application-wide
// shortcut, set them on the returned entry.
MenuEntry MenuEntry::item(std::string name, std::string title, bool enabled, std::function<void()> action,
                          QKeySequence shortcut) {
    MenuEntry entry;
    entry.kind = Kind::action;
    entry.name = std::move(name);
    entry.title = std::move(title);
    entry.enabled = enabled;
    entry.action = std::move(action);
    entry.shortcut = std::move(shortcut);
    return entry;
}

MenuEntry MenuEntry::text(std::string name, std::string title) {
    MenuEntry entry;
    entry.kind = Kind::text;
    entry.name = std::move(name);
    entry.title = std::move(title);
    entry.enabled = false;
    return entry;
}

MenuEntry MenuEntry::separator(std::string name) {
    MenuEntry entry;
    entry.kind = Kind::separator;
    entry.name = std::move(name);
    entry.enabled = false;
    return entry;
}

// `content` is only stored here; it first runs when the submenu opens.
MenuEntry MenuEntry::submenu(std::string name, std::string title, bool enabled,
                             std::function<std::vector<MenuEntry>()> content) {
    MenuEntry entry;
    entry.kind = Kind::submenu;
    entry.name = std::move(name);
    entry.title = std::move(title);
    entry.enabled = enabled;
    entry.content = std::move(content);
    return entry;
}

namespace {

// A submenu that fills itself from its entry's content when it opens.
class LazyMenu : public QMenu {
public:
    explicit LazyMenu(QWidget* parent) : QMenu(parent) {
        // `aboutToShow` comes before the menu appears, so the lines are current when seen. Without
        // a `content` the submenu is emptied.
        connect(this, &QMenu::aboutToShow, this, [this] { syncMenu(*this, content ? content() : std::vector<MenuEntry>{}); });
    }
    std::function<std::vector<MenuEntry>()> content;
};

// Tells whether each action can take over the entry at its place. Action and text entries are not
// told apart, because `apply` can turn one into the other; a submenu entry needs an action that
// already has a LazyMenu, because `apply` never makes one.
bool sameLines(const QList<QAction*>& actions, const std::vector<MenuEntry>& entries) {
    if (actions.size() != static_cast<qsizetype>(entries.size())) {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* action = actions[static_cast<qsizetype>(i)];
        if (action->objectName().toStdString() != entries[i].name ||
            action->isSeparator() != (entries[i].kind == MenuEntry::Kind::separator) ||
            !qobject_cast<ActionMenuItem*>(action) ||
            (entries[i].kind == MenuEntry::Kind::submenu) != (dynamic_cast<LazyMenu*>(action->menu()) != nullptr)) {
            return false;
        }
    }
    return true;
}

// Writes unset fields too, so a reused item keeps nothing of its former entry.
void apply(ActionMenuItem& item, const MenuEntry& entry) {
    item.setObjectName(QString::fromStdString(entry.name));
    item.setSeparator(entry.kind == MenuEntry::Kind::separator);
    // Titles are plain texts, often the user's own (a meeting, a microphone,
    // a collection): none marks a mnemonic.
    item.setText(literalMnemonicText(entry.title));
    // Text lines and separators stay disabled even when their entry's `enabled` is true.
    item.setEnabled((entry.kind == MenuEntry::Kind::action || entry.kind == MenuEntry::Kind::submenu) && entry.enabled);
    // Only the function is replaced here; the submenu's present lines stay until it next opens.
    if (auto* lazy = dynamic_cast<LazyMenu*>(item.menu())) {
        lazy->setTitle(literalMnemonicText(entry.title));
        lazy->setObjectName(QString::fromStdString(entry.name) + "Menu");
        lazy->content = entry.content;
    }
    item.setShortcut(entry.shortcut);
    item.setShortcutContext(entry.shortcutContext);
    // No value gives a plain item; true or false gives a toggle with its mark on or off.
    item.setCheckable(entry.checked.has_value());
    item.setChecked(entry.checked.value_or(false));
    // An item that turned from an action into a text line loses its old handler here.
    item.handler = entry.kind == MenuEntry::Kind::action ? entry.action : std::function<void()>{};
}

} // namespace

void syncMenu(QMenu& menu, const std::vector<MenuEntry>& entries, QAction* after) {
    QList<QAction*> actions = menu.actions();
    // With actions a, b, c and `after` b, only c is compared and replaced. `after` must be in the
    // menu: otherwise the list is empty, the existing actions stay and the entries are added below
    // them.
    if (after) {
        const qsizetype anchor = actions.indexOf(after);
        actions = anchor < 0 ? QList<QAction*>{} : actions.mid(anchor + 1);
    }
    if (sameLines(actions, entries)) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            apply(*static_cast<ActionMenuItem*>(actions[static_cast<qsizetype>(i)]), entries[i]);
        }
        return;
    }
    for (QAction* action : actions) {
        menu.removeAction(action);
        // Actions with another parent are taken out of the menu but left to their owner.
        if (action->parent() == &menu) {
            // Not deleted at once: the action being triggered may be one of
            // them, rebuilding the menu from its own handler. Until then it
            // is nobody's child and has no name, so that nothing finds the
            // old item in place of the new one.
            action->setObjectName(QString());
            action->setParent(nullptr);
            action->deleteLater();
        }
    }
    for (const MenuEntry& entry : entries) {
        auto* item = new ActionMenuItem(QString(), true, {}, &menu);
        // The submenu must be in place before `apply`, which gives it its title and content.
        if (entry.kind == MenuEntry::Kind::submenu) {
            // Owned by the item's menu, and gone with the item.
            auto* lazy = new LazyMenu(&menu);
            item->setMenu(lazy);
            QObject::connect(item, &QObject::destroyed, lazy, &QObject::deleteLater);
        }
        apply(*item, entry);
        menu.addAction(item);
    }
}

// A disabled action named "open" gives "open (disabled)". Text lines and separators are disabled
// by nature and get no mark. Each line ends in a newline, the last one too.
std::string describe(const std::vector<MenuEntry>& entries) {
    std::string text;
    for (const MenuEntry& entry : entries) {
        text += entry.name;
        if ((entry.kind == MenuEntry::Kind::action || entry.kind == MenuEntry::Kind::submenu) && !entry.enabled) {
            text += " (disabled)";
        }
        text += "\n";
    }
    return text;
}

} // namespace mirvak
