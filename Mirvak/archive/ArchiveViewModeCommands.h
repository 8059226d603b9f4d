#pragma once

#include "Mirvak/ui/commands/ArchiveViewModeBinding.h"
#include "Mirvak/ui/MenuEntry.h"

#include <optional>
#include <vector>

namespace mirvak {

class FocusedValues;

// The View menu's presentation toggles, "as Calendar" … "as Table"
// (Ctrl+1 … Ctrl+4), then a separator, over the archive browser's view
// mode binding in the window in front. Without a binding (no archive shown)
// they are disabled; choosing the ticked one keeps it. GUI thread only.
struct ArchiveViewModeCommands {
    static std::vector<MenuEntry> entries(std::optional<ArchiveViewMode> current, FocusedValues* focused);
    // The mode the binding holds after the toggle of `chosen` was chosen.
    static void choose(FocusedValues& focused, ArchiveViewMode chosen);
};

} // namespace mirvak
