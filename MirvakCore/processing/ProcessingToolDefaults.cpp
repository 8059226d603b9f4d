#include "MirvakCore/processing/ProcessingToolDefaults.h"

#include "MirvakCore/platform/XdgPaths.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

std::string ProcessingToolDefaults::onPath(std::string_view name) {
    const char* variable = std::getenv("PATH");
    std::string_view path = variable != nullptr ? variable : "";
    while (!path.empty()) {
        const auto colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        if (entry.empty() || entry.front() != '/') {
            continue;
        }
        const fs::path candidate = fs::path(entry) / name;
        std::error_code error;
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return std::string(name);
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
