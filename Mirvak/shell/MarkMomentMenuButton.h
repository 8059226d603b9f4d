#pragma once

#include "Mirvak/recorder/MomentShortcut.h"

#include <QKeySequence>

#include <functional>
#include <string>

namespace mirvak {

class RecorderStore;

// The File menu's one item for two jobs under one shortcut: "Mark Moment"
// while a recording can take a moment, otherwise "Add Note at Playhead"
// when the focused review offers it. Its action reads the recorder again
// when chosen, so a recording that stopped meanwhile falls through to the
// review's note (or does nothing).
struct MarkMomentMenuButton {
    static std::string label(bool canMarkMoment, bool reviewNote);
    static bool enabled(bool canMarkMoment, bool reviewNote);
    // The user's moment shortcut inside the application: the first
    // character of its key ("m" when empty) with Ctrl for Command or
    // Control, Alt for Option and Shift.
    static QKeySequence shortcut(const MomentShortcut& shortcut);
    // Marks a moment at this instant when the recorder can; otherwise runs
    // `reviewNote` when given.
    static void run(RecorderStore& store, const std::function<void()>& reviewNote);
};

} // namespace mirvak
