/*
 * Finds user-installed tools through PATH and places the runtime folders below the application
 * support folder, working everything out anew on each call.
 */
#include "MirvakCore/processing/ProcessingToolDefaults.h"

#include "MirvakCore/platform/ExecutableOnPath.h"
#include "MirvakCore/platform/XdgPaths.h"

namespace mirvak {

namespace fs = std::filesystem;

std::string ProcessingToolDefaults::onPath(std::string_view name) {
    const std::optional<fs::path> found = executableOnPath(name);
    // The bare name stands in for a missing tool, so callers get a usable text for display either
    // way.
    return found ? found->string() : std::string(name);
}

std::string ProcessingToolDefaults::whisperPath() {
    return onPath(whisperName);
}

std::string ProcessingToolDefaults::summaryExecutablePath() {
    return onPath(summaryToolName);
}

fs::path ProcessingToolDefaults::parakeetFolder() {
    return xdg::applicationSupport() / "Parakeet";
}

fs::path ProcessingToolDefaults::nemotronFolder() {
    return xdg::applicationSupport() / "Nemotron";
}

} // namespace mirvak
