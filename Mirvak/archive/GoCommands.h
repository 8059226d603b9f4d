#pragma once

#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/ui/MenuEntry.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

class RecorderStore;

// The "Go" menu: the archive's sections (Ctrl+Alt+1 … Ctrl+Alt+6), then
// the "Explore" submenu of the Explore pages. Everything is disabled
// without a recorder and while a recording runs. GUI thread only.
struct GoCommands {
    // The six sections in menu order, with their titles.
    static const std::vector<std::pair<std::string, ArchiveSection>>& items();
    static bool enabled(bool hasStore, bool recording);

    using StoreAccess = std::function<RecorderStore*()>;
    // `shown` runs after each of the six sections was chosen (the window
    // puts the focus into it once it shows).
    static std::vector<MenuEntry> entries(bool hasStore, bool recording, StoreAccess store,
                                          std::function<void()> shown = {});
    static std::vector<MenuEntry> exploreEntries(bool hasStore, bool recording, StoreAccess store);
    // Shows `section` of the archive, leaving any review, and refreshes the
    // searches and the organisation; nothing while a recording runs.
    static void go(RecorderStore& store, const ArchiveSection& section);
};

} // namespace mirvak
