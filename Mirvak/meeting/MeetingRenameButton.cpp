/*
 * Keeps a menu action enabled just while its meeting can be renamed, and passes a click on to the
 * recorder store. A change of the store or of the entry works the state out anew.
 */
#include "Mirvak/meeting/MeetingRenameButton.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"

namespace mirvak {

MeetingRenameButton::MeetingRenameButton(RecorderStore* store, std::optional<ArchiveEntry> entry, QObject* parent)
    : QAction(SymbolIcon::icon("pencil"), "Rename Meeting…", parent), store_(store), entry_(std::move(entry)) {
    setObjectName("renameMeeting");
    if (store_) {
        connect(store_, &RecorderStore::changed, this, &MeetingRenameButton::follow);
    }
    connect(this, &QAction::triggered, this, [this] {
        if (store_ && entry_ && isEnabled()) {
            store_->beginRename(*entry_);
        }
    });
    follow();
}

void MeetingRenameButton::setEntry(std::optional<ArchiveEntry> entry) {
    entry_ = std::move(entry);
    follow();
}

void MeetingRenameButton::follow() {
    // Store and entry are tested before they are dereferenced; store_ reads as null once the store
    // is destroyed.
    setEnabled(store_ && entry_ && !store_->pendingRenameEntry() && store_->canRename(*entry_));
}

} // namespace mirvak
