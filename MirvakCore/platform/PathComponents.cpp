/*
 * Normalizes paths by text or against the disk, and walks two paths side by side to find where one
 * runs on past the other.
 */
#include "MirvakCore/platform/PathComponents.h"

#include <system_error>

namespace mirvak {

namespace fs = std::filesystem;

fs::path standardizedPath(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    // "a/b/" normalizes with an empty filename, so its parent "a/b" is taken; "/" has no relative
    // part and stays whole.
    if (normal.has_relative_path() && normal.filename().empty()) {
        normal = normal.parent_path();
    }
    return normal;
}

std::optional<fs::path> resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    return standardizedPath(resolved);
}

std::optional<fs::path> firstComponentBelow(const fs::path& path, const fs::path& root) {
    auto component = path.begin();
    for (const fs::path& rootComponent : root) {
        // Whole components are compared, so "/a/bc" is not below "/a/b".
        if (component == path.end() || *component != rootComponent) {
            return std::nullopt;
        }
        ++component;
    }
    if (component == path.end()) {
        return std::nullopt;
    }
    return *component;
}

} // namespace mirvak
