#include "MirvakCore/processing/ProcessingFolders.h"

#include "MirvakCore/platform/FolderBelow.h"

namespace mirvak {

namespace fs = std::filesystem;

fs::path createProcessingFolder(const fs::path& meeting, const fs::path& relative) {
    const fs::path below = relative.empty() ? fs::path("processing") : fs::path("processing") / relative;
    openFolderBelow(meeting, below, true, "Create the processing folder");
    return meeting / below;
}

void removeProcessingFolder(const fs::path& meeting, const fs::path& relative) noexcept {
    try {
        // Opening the parent without following links proves the path leads
        // into the meeting; remove_all itself never follows the last link.
        const fs::path below = fs::path("processing") / relative;
        if (!openFolderBelow(meeting, below.parent_path(), false, "Remove the processing folder")) {
            return;
        }
        std::error_code ignored;
        fs::remove_all(meeting / below, ignored);
    } catch (...) {
    }
}

} // namespace mirvak
