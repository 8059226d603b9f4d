/*
 * Locates the running executable through the kernel's link and looks up resource files in the
 * folder beside it.
 */
#include "MirvakCore/platform/ApplicationBundle.h"

#include <system_error>

namespace mirvak {

ApplicationBundle ApplicationBundle::running() {
    ApplicationBundle bundle;
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !path.empty()) {
        // Must come before `path` is moved from in the next statement.
        bundle.resourcesFolder = path.parent_path() / "resources";
        bundle.executable = std::move(path);
    }
    return bundle;
}

std::optional<std::filesystem::path> ApplicationBundle::resource(std::string_view name) const {
    // Refusing slashes keeps the lookup directly inside the folder. The names "." and ".." contain
    // none, but they are directories and fail the regular-file test below.
    if (!resourcesFolder || name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    auto path = *resourcesFolder / std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path;
}

} // namespace mirvak
