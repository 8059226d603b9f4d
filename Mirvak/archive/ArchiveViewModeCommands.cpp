/*
 * Builds one menu entry per view mode and a closing separator, and applies a chosen mode through
 * the binding in the focused values. The tick and the enabled state are fixed from `current` when
 * the entries are built, but the binding is looked up only when an entry is triggered.
 */
#include "Mirvak/archive/ArchiveViewModeCommands.h"

#include "Mirvak/archive/ArchiveViewMode.h"
#include "Mirvak/archive/ArchiveCommandKeys.h"

#include <QPointer>

#include <string>

namespace mirvak {

std::vector<MenuEntry> ArchiveViewModeCommands::entries(std::optional<ArchiveViewMode> current,
                                                        FocusedValues* focused) {
    // Paired with allArchiveViewModes by index: a fifth mode would need a fifth key here, or
    // digits[i] would read past the end.
    static constexpr Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < allArchiveViewModes.size(); ++i) {
        const ArchiveViewMode mode = allArchiveViewModes[i];
        MenuEntry toggle = MenuEntry::item(
            "viewAs:" + std::string(toString(mode)), "as " + std::string(archiveViewModeTitle(mode)),
            current.has_value(),
            [values = QPointer<FocusedValues>(focused), mode] {
                if (values) {
                    choose(*values, mode);
                }
            },
            QKeySequence(Qt::CTRL | digits[i]));
        // An empty `current` equals no mode, so no entry is ticked.
        toggle.checked = current == mode;
        entries.push_back(std::move(toggle));
    }
    entries.push_back(MenuEntry::separator("viewModeSeparator"));
    return entries;
}

void ArchiveViewModeCommands::choose(FocusedValues& focused, ArchiveViewMode chosen) {
    // Choosing the mode in place keeps it: a toggle never switches off.
    if (const auto& binding = focused.value(ArchiveKeys::viewMode); binding && binding->set) {
        // The local copy keeps the function alive through the call, even if the call replaces the
        // binding.
        const auto set = binding->set;
        set(chosen);
    }
}

} // namespace mirvak
