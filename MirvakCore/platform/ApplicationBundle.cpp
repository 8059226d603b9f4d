#include "MirvakCore/platform/ApplicationBundle.h"

#include <system_error>

namespace mirvak {

std::optional<std::filesystem::path> ApplicationBundle::executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> ApplicationBundle::resourcesFolder() {
    const auto path = executable();
    if (!path) {
        return std::nullopt;
    }
    return path->parent_path() / "resources";
}

std::optional<std::filesystem::path> ApplicationBundle::resource(std::string_view name) {
    const auto folder = resourcesFolder();
    if (!folder || name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    auto path = *folder / std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path;
}

} // namespace mirvak
