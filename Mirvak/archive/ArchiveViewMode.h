#pragma once

#include "Mirvak/ui/commands/ArchiveViewModeBinding.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

class UserDefaults;

std::string_view toString(ArchiveViewMode mode);
// Exactly one of the four raw values, compared case-sensitively.
std::optional<ArchiveViewMode> parseArchiveViewMode(std::string_view raw);
std::string_view archiveViewModeTitle(ArchiveViewMode mode);
std::string_view archiveViewModeSymbol(ArchiveViewMode mode);

// The setting. Reading: an absent or unknown text is `timeline`, and the
// stored text is left as it is until the user picks a mode; writing stores
// the raw value at once.
struct ArchiveViewModeSetting {
    static constexpr std::string_view key = "archive.viewMode";
    static ArchiveViewMode modeOf(const std::optional<std::string>& stored);
    static ArchiveViewMode read(const UserDefaults& defaults);
    static void write(UserDefaults& defaults, ArchiveViewMode mode);
};

} // namespace mirvak
