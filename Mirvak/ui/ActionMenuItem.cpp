#include "Mirvak/ui/ActionMenuItem.h"

namespace mirvak {

ActionMenuItem::ActionMenuItem(const QString& title, bool enabled, std::function<void()> handler, QObject* parent)
    : QAction(title, parent), handler(std::move(handler)) {
    setEnabled(enabled);
    connect(this, &QAction::triggered, this, &ActionMenuItem::runHandler);
}

void ActionMenuItem::runHandler() {
    if (handler) {
        // A copy: the handler may rebuild the menu that owns this item.
        const std::function<void()> run = handler;
        run();
    }
}

} // namespace mirvak
