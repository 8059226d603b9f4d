/*
 * Builds the menu item, passes its action on to the palette's presenter and keeps a focused text
 * field from claiming the shortcut.
 */
#include "Mirvak/search-views/QuickOpenCommands.h"

#include "Mirvak/search-views/CommandPalettePresenter.h"
#include "Mirvak/ui/CommandShortcuts.h"

#include <QEvent>
#include <QKeyEvent>

namespace mirvak {

MenuEntry QuickOpenCommands::entry(bool hasRecorder, std::function<void()> action) {
    return MenuEntry::item("quickOpen", "Quick Open…", hasRecorder, std::move(action),
                           QKeySequence(CommandShortcuts::quickOpen));
}

void QuickOpenCommands::run(CommandPalettePresenter& presenter, PaletteReviewContext review,
                            const std::function<void()>& openMainWindow) {
    presenter.present(std::move(review), openMainWindow);
}

bool QuickOpenCommands::ShortcutPriority::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends this event to the focused widget before it tries shortcuts; a widget that accepts
    // it gets the key as ordinary input.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() == CommandShortcuts::quickOpen) {
            // Not accepted: the shortcut map goes on to the menu's item.
            event->ignore();
            // True stops delivery here, so the line edit can't accept the event.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mirvak
