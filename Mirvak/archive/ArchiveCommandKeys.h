#pragma once

#include "Mirvak/ui/FocusedValues.h"
#include "Mirvak/ui/commands/ArchiveViewModeBinding.h"

#include <functional>

namespace mirvak {

// The toolbar search field's keyboard focus as the Find command moves it:
// whether the field has the focus, and giving it (true) or taking it away.
struct ArchiveSearchFocus {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

// What the archive on screen publishes to its window's focused values for
// the menu commands.
struct ArchiveKeys {
    // The toolbar search field's focus.
    static constexpr FocusedValueKey<ArchiveSearchFocus> searchFocus{"archive.searchFocus"};
    // Whether an organisation sheet of the browser is open.
    static constexpr FocusedValueKey<bool> organizationEditorPresented{"archive.organizationEditorPresented"};
    // The browser's view mode while the archive is shown.
    static constexpr FocusedValueKey<ArchiveViewModeBinding> viewMode{"archive.viewMode"};
};

} // namespace mirvak
