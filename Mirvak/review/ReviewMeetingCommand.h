#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QPointer>
#include <QUndoStack>

#include <functional>

namespace mirvak {

// What a focused review screen publishes for the menu commands that act on
// its meeting: the meeting, opening its export sheet, opening its clip
// sheet for the minute around the playhead (only worth offering while
// `canExportClip`), and the window's undo stack, none when it has none.
struct ReviewMeetingCommand {
    ArchiveEntry entry;
    std::function<void()> exportMeeting;
    std::function<void()> exportClip;
    bool canExportClip = false;
    QPointer<QUndoStack> undoManager;
};

} // namespace mirvak
