/*
 * Fills the menu once, in the constructor, from the given entry; showing it is a separate step
 * that also ties the menu's lifetime to its closing.
 */
#include "Mirvak/archive/ArchiveMeetingMenu.h"

#include "Mirvak/archive/ArchiveTrashButton.h"
#include "Mirvak/archive/MeetingRenameButton.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"

namespace mirvak {

ArchiveMeetingMenu::ArchiveMeetingMenu(RecorderStore* store, const ArchiveEntry& entry, std::function<void()> open,
                                       QWidget* parent)
    : QMenu(parent) {
    setObjectName("archiveMeetingMenu");
    QAction* openAction = addAction(SymbolIcon::icon("play.rectangle"), "Open Meeting");
    openAction->setObjectName("openMeeting");
    connect(openAction, &QAction::triggered, this, [open = std::move(open)] {
        if (open) {
            open();
        }
    });
    addSeparator();
    addAction(new MeetingRenameButton(store, entry, this));
    // The collections store refers to a real recorder, so without one the submenu is left out,
    // while rename and trash are still added.
    if (store) {
        auto* collections = new RecorderCollectionsStore(*store, this);
        addMenu(new MeetingCollectionsMenu(collections, entry, this));
    }
    addAction(new ArchiveTrashButton(store, entry, parent, this));
}

void ArchiveMeetingMenu::popUp(const QPoint& globalPosition) {
    // popup() returns at once, so the menu has to outlive this call and then delete itself: it
    // must have been made with new.
    setAttribute(Qt::WA_DeleteOnClose);
    popup(globalPosition);
}

} // namespace mirvak
