/*
 * Keeps an action's enabled state in step with the recorder and the chosen entry, and starts the
 * move when it is triggered. Construction, a new entry and the store's change signal lead to the
 * same recomputation, and the trigger handler relies on its result instead of asking the store
 * again.
 */
#include "Mirvak/archive/ArchiveTrashButton.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QWidget>

#include <memory>

namespace mirvak {

ArchiveTrashButton::ArchiveTrashButton(RecorderStore* store, std::optional<ArchiveEntry> entry, QWidget* host, QObject* parent)
    : QAction(SymbolIcon::icon("trash"), "Move to Trash", parent), store_(store), entry_(std::move(entry)),
      host_(host) {
    setObjectName("moveToTrash");
    setToolTip(MeetingContextMenu::trashHelp);
    if (store_) {
        connect(store_, &RecorderStore::changed, this, &ArchiveTrashButton::follow);
    }
    connect(this, &QAction::triggered, this, &ArchiveTrashButton::trash);
    // The signal reports later changes only; without this call the action would start enabled, as
    // a QAction does, even with no entry.
    follow();
}

void ArchiveTrashButton::setEntry(std::optional<ArchiveEntry> entry) {
    entry_ = std::move(entry);
    follow();
}

bool ArchiveTrashButton::allows(const RecorderStore& store, const ArchiveEntry& entry) {
    return !store.isTrashingMeeting() && !store.isRenamingMeeting() && store.canTrash(entry);
}

void ArchiveTrashButton::follow() {
    setEnabled(store_ && entry_ && allows(*store_, *entry_));
}

void ArchiveTrashButton::trash() {
    // The store may have been destroyed since the last recomputation, so its guarded pointer is
    // tested again.
    if (!store_ || !entry_ || !isEnabled()) {
        return;
    }
    // The window's own stack: each window undoes its own steps. The
    // registrar lives until the move has ended, however long the button
    // does.
    std::shared_ptr<UndoRegistrar> undo = MeetingContextMenu::undoOfWindow(host_);
    store_->moveToTrash(*entry_, undo.get(), [undo] {});
}

} // namespace mirvak
