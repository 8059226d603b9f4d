#pragma once

#include <array>
#include <functional>

namespace mirvak {

// The four ways the archive browser lays out its meetings. The user's
// choice is one setting, "archive.viewMode", holding the raw value (see
// Mirvak/archive/ArchiveViewMode.h for its texts and the setting).
enum class ArchiveViewMode { calendar,
                             timeline,
                             grid,
                             table };

inline constexpr std::array<ArchiveViewMode, 4> allArchiveViewModes{ArchiveViewMode::calendar, ArchiveViewMode::timeline,
                                                                    ArchiveViewMode::grid, ArchiveViewMode::table};

// The archive's view mode as the window in front offers it to the menu bar:
// read and written through its owner, which stores the setting.
struct ArchiveViewModeBinding {
    std::function<ArchiveViewMode()> get;
    std::function<void(ArchiveViewMode)> set;
};

} // namespace mirvak
