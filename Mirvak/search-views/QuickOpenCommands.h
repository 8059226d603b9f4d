#pragma once

#include "Mirvak/search-views/PaletteReviewContext.h"
#include "Mirvak/ui/MenuEntry.h"

#include <QObject>

#include <functional>

namespace mirvak {

class CommandPalettePresenter;

// The "Quick Open…" command (Ctrl+K) that opens and closes the palette.
struct QuickOpenCommands {
    // The File menu's item, right after "New Recording…": enabled once the
    // recorder exists.
    static MenuEntry entry(bool hasRecorder, std::function<void()> action);
    // Opens or closes the palette with the review actions the focused
    // review screen offers (either may be absent); `openMainWindow` opens a
    // main window when none can show it.
    static void run(CommandPalettePresenter& presenter, PaletteReviewContext review,
                    const std::function<void()>& openMainWindow);

    // Line edits on X11 bind Ctrl+K to "delete to the end of the line" and
    // claim it before the menus see it. Installed on the application, this
    // filter leaves that key to the shortcut, so the palette opens from a
    // focused text field too.
    class ShortcutPriority : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };
};

} // namespace mirvak
