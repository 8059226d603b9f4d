#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <optional>
#include <string>

namespace mirvak {

// A renamed meeting as a fresh row (same folder, the manifest as just
// written), and a warning when the search catalog did not take the title.
struct MeetingRenameResult {
    ArchiveEntry entry;
    std::optional<std::string> indexWarning;
};

} // namespace mirvak
