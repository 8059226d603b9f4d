#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QAction>
#include <QPointer>

#include <optional>

namespace mirvak {

class RecorderStore;

// "Move to Trash" for one meeting, as a menu item or (through a tool
// button's default action) a button: moves the meeting to the library's
// Trash through the recorder and registers "Move to Trash" on the undo
// stack of the window that holds `host`, so that Edit → Undo brings it
// back. Disabled while the recorder trashes or renames a meeting or does
// not allow trashing this one; follows the recorder's changes. Without a
// recorder it stays disabled.
class ArchiveTrashButton : public QAction {
    Q_OBJECT

public:
    ArchiveTrashButton(RecorderStore* store, std::optional<ArchiveEntry> entry, QWidget* host, QObject* parent = nullptr);

    // None (nothing chosen yet) disables it.
    void setEntry(std::optional<ArchiveEntry> entry);

    // Whether "Move to Trash" is offered for `entry`: not while the store
    // moves a meeting to Trash or renames one, nor when the store does not
    // allow trashing it (a meeting still recording, or with an unsaved
    // note). Every trash control of a window follows this one rule.
    static bool allows(const RecorderStore& store, const ArchiveEntry& entry);

private:
    void follow();
    void trash();

    QPointer<RecorderStore> store_;
    std::optional<ArchiveEntry> entry_;
    QPointer<QWidget> host_;
};

} // namespace mirvak
