#pragma once

#include <QAction>

#include <functional>

namespace mirvak {

// A menu item that carries its own action instead of a receiver chosen
// elsewhere: choosing it runs `handler`. Menus built afresh from the
// recorder's state hold these, so an item's action is decided where the
// item is made.
//
// Threading: GUI thread only.
class ActionMenuItem : public QAction {
    Q_OBJECT

public:
    ActionMenuItem(const QString& title, bool enabled, std::function<void()> handler, QObject* parent = nullptr);

    std::function<void()> handler;

    // Runs the handler (also when the item is disabled: callers that honour
    // the enabled flag check it first, as a menu does).
    void runHandler();
};

} // namespace mirvak
