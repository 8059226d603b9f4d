/*
 * Assembles the context menu for one meeting in its constructor, which also fixes what is enabled
 * from the recorder's state at that moment. The actions keep their own copy of the entry and a
 * guarded pointer to the recorder, so a recorder destroyed while the menu is open makes them do
 * nothing.
 */
#include "Mirvak/archive/MeetingContextMenu.h"

#include "Mirvak/archive/ArchiveTrashButton.h"
#include "Mirvak/archive/ArchiveWorkspaceActions.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/cloud-views/MeetingCloudUploadMenu.h"
#include "Mirvak/meeting/UndoStackRegistrar.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QUndoStack>

namespace mirvak {

namespace {

QAction* addItem(QMenu& menu, const char* objectName, const char* title, const char* symbol) {
    QAction* action = menu.addAction(SymbolIcon::icon(symbol), QString::fromUtf8(title));
    action->setObjectName(objectName);
    return action;
}

} // namespace

MeetingContextMenu::MeetingContextMenu(const ArchiveEntry& entry, std::function<void()> open, Environment environment,
                                       QWidget* parent)
    : QMenu(parent) {
    setObjectName("meetingContextMenu");
    // QMenu does not show its actions' tooltips by default, so the help text on the trash item
    // depends on this.
    setToolTipsVisible(true);
    QAction* openItem = addItem(*this, "openMeeting", "Open Meeting", "play.rectangle");
    connect(openItem, &QAction::triggered, this, [open = std::move(open)] {
        if (open) {
            open();
        }
    });
    addSeparator();

    RecorderStore* store = environment.store;
    if (store) {
        addMenu(new MeetingCloudUploadMenu(entry, store->cloudUploads(), this));
    }

    ArchiveWorkspaceActions::addTo(*this, entry, environment.workspace);

    QPointer<RecorderStore> guard(store);
    QAction* rename = addItem(*this, "renameMeeting", "Rename Meeting…", "pencil");
    // Also disabled while another rename is pending in the recorder. Without a recorder the first
    // test fails and the others are not evaluated.
    rename->setEnabled(store && !store->pendingRenameEntry() && store->canRename(entry));
    connect(rename, &QAction::triggered, this, [guard, entry] {
        if (guard) {
            guard->beginRename(entry);
        }
    });

    if (store) {
        collections_ = new RecorderCollectionsStore(*store, this);
    }
    // The submenu is added with or without a recorder; without one it is given a null store.
    auto* collections = new MeetingCollectionsMenu(collections_, entry, this);
    collections->menuAction()->setObjectName("meetingCollections");
    addMenu(collections);

    QAction* trash = addItem(*this, "moveToTrash", "Move to Trash", "trash");
    trash->setToolTip(trashHelp);
    // The toolbar and the Meeting menu enable their Move to Trash by the same rule.
    trash->setEnabled(store && ArchiveTrashButton::allows(*store, entry));
    // The shared registrar is held twice. The action's copy goes with the menu, which may be
    // deleted while the move still runs; the copy in the completion closure then keeps the bare
    // pointer valid. With no registrar, null is passed.
    connect(trash, &QAction::triggered, this, [guard, entry, undo = environment.undo] {
        if (guard) {
            // The registrar is kept until the move has ended.
            guard->moveToTrash(entry, undo.get(), [undo] {});
        }
    });
}

MeetingContextMenu::~MeetingContextMenu() = default;

// Only direct children of the window are searched, so a stack owned by a widget deeper inside is
// not taken for the window's own. A null widget gives null, and each successful call makes a new
// registrar on the same stack.
std::shared_ptr<UndoRegistrar> MeetingContextMenu::undoOfWindow(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    QUndoStack* stack = window ? window->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!stack) {
        return nullptr;
    }
    return std::make_shared<UndoStackRegistrar>(stack);
}

} // namespace mirvak
