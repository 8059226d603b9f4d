#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace mirvak {

// Where the application's own files are: its executable and the resources
// shipped beside it (the folder "resources" next to the executable).
struct ApplicationBundle {
    std::optional<std::filesystem::path> executable;
    std::optional<std::filesystem::path> resourcesFolder;

    // The bundle of the running executable (resolved through
    // /proc/self/exe); both parts absent when the system does not say.
    static ApplicationBundle running();

    // A shipped resource file by name, absent when it is not there.
    std::optional<std::filesystem::path> resource(std::string_view name) const;
};

} // namespace mirvak
