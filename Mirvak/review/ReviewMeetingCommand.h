#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QPointer>
#include <QUndoStack>

#include <functional>

namespace mirvak {

// What a focused review screen publishes for the "Meeting" menu: the
// meeting on screen, its two exports and the window's undo stack, on which
// "Move to Trash" registers its undo. A plain value, copied freely.
struct ReviewMeetingCommand {
    ArchiveEntry entry;
    std::function<void()> exportMeeting;
    // A clip at the player's current position.
    std::function<void()> exportClip;
    // Finalized or incomplete with at least one segment.
    bool canExportClip = false;
    QPointer<QUndoStack> undoManager;
};

} // namespace mirvak
