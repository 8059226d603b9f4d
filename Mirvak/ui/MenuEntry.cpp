#include "Mirvak/ui/MenuEntry.h"

#include "Mirvak/ui/ActionMenuItem.h"

#include <QMenu>

namespace mirvak {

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

namespace {

bool sameLines(const QList<QAction*>& actions, const std::vector<MenuEntry>& entries) {
    if (actions.size() != static_cast<qsizetype>(entries.size())) {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* action = actions[static_cast<qsizetype>(i)];
        if (action->objectName().toStdString() != entries[i].name ||
            action->isSeparator() != (entries[i].kind == MenuEntry::Kind::separator) ||
            !qobject_cast<ActionMenuItem*>(action)) {
            return false;
        }
    }
    return true;
}

void apply(ActionMenuItem& item, const MenuEntry& entry) {
    item.setObjectName(QString::fromStdString(entry.name));
    item.setSeparator(entry.kind == MenuEntry::Kind::separator);
    item.setText(QString::fromStdString(entry.title));
    item.setEnabled(entry.kind == MenuEntry::Kind::action && entry.enabled);
    item.setShortcut(entry.shortcut);
    item.setShortcutContext(entry.shortcutContext);
    item.setCheckable(entry.checked.has_value());
    item.setChecked(entry.checked.value_or(false));
    item.handler = entry.kind == MenuEntry::Kind::action ? entry.action : std::function<void()>{};
}

} // namespace

void syncMenu(QMenu& menu, const std::vector<MenuEntry>& entries, QAction* after) {
    QList<QAction*> actions = menu.actions();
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
        apply(*item, entry);
        menu.addAction(item);
    }
}

std::string describe(const std::vector<MenuEntry>& entries) {
    std::string text;
    for (const MenuEntry& entry : entries) {
        text += entry.name;
        if (entry.kind == MenuEntry::Kind::action && !entry.enabled) {
            text += " (disabled)";
        }
        text += "\n";
    }
    return text;
}

} // namespace mirvak
