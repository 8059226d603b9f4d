#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace mirvak {

// The application's own files: the running executable and the resources
// shipped beside it, in the folder "resources" next to the executable.
struct ApplicationBundle {
    // The running executable (resolved through /proc/self/exe); absent when
    // the system does not say.
    static std::optional<std::filesystem::path> executable();
    // The folder of shipped resources, absent without an executable.
    static std::optional<std::filesystem::path> resourcesFolder();
    // A shipped resource file by name, absent when it is not there.
    static std::optional<std::filesystem::path> resource(std::string_view name);
};

} // namespace mirvak
