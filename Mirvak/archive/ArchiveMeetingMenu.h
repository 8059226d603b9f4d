#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QMenu>

#include <functional>

namespace mirvak {

class RecorderStore;

// The right-click menu of one meeting in the grid and the table: "Open
// Meeting", a divider, "Rename Meeting…", "Collections" and "Move to
// Trash". Each command reads the recorder itself and enables itself by its
// own rules; "Open Meeting" runs `open`. The menu deletes itself once
// closed when shown with `popUp`.
class ArchiveMeetingMenu : public QMenu {
    Q_OBJECT

public:
    ArchiveMeetingMenu(RecorderStore* store, const ArchiveEntry& entry, std::function<void()> open,
                       QWidget* parent);

    // Shows the menu at `globalPosition`; it goes once closed.
    void popUp(const QPoint& globalPosition);
};

} // namespace mirvak
