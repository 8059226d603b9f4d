#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>

namespace mirvak {

class ArchiveWorkspaceModel;
class CollectionsStore;
class RecorderStore;
class UndoRegistrar;

// The menu every archive presentation offers for one meeting, in this
// order: "Open Meeting", a divider, the "Upload copy to…" submenu (with a
// recorder only), the workspace marks ("Add to
// Favorites" / "Remove from Favorites", "Review Later" / "Remove from
// Review Later", "Edit Tags…"), "Rename Meeting…", the "Collections"
// submenu and "Move to Trash". The items never depend on the meeting's
// state, except the upload submenu (finalized meetings only); each is
// enabled by its own rule (a loaded, idle workspace; the
// recorder allowing a rename or a trash now).
//
// Every item acts through the recorder or the workspace model: the rename
// opens the window's rename sheet, the trash registers its undo on the
// window's undo stack. Without a recorder the items that need it are
// disabled; without a workspace its marks are left out. GUI thread only; the menu
// reads the recorder when it is made, so make one per request.
class MeetingContextMenu : public QMenu {
    Q_OBJECT

public:
    struct Environment {
        RecorderStore* store = nullptr;
        ArchiveWorkspaceModel* workspace = nullptr;
        // Where "Move to Trash" registers its undo; none: not undoable.
        std::shared_ptr<UndoRegistrar> undo;
    };

    MeetingContextMenu(const ArchiveEntry& entry, std::function<void()> open, Environment environment,
                       QWidget* parent = nullptr);
    ~MeetingContextMenu() override;

    // The window's undo stack of `widget`, as a registrar of the recorder's
    // undo steps; none when the window has no stack.
    static std::shared_ptr<UndoRegistrar> undoOfWindow(QWidget* widget);

    static constexpr const char* trashHelp =
        "Move this meeting to Mirvak’s Trash. You can undo this or restore it from Trash.";

private:
    CollectionsStore* collections_ = nullptr;
};

} // namespace mirvak
