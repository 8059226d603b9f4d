/*
 * Walks PATH entry by entry, reading the variable afresh on each call.
 */
#include "MirvakCore/platform/ExecutableOnPath.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace mirvak {

std::optional<std::filesystem::path> executableOnPath(std::string_view name) {
    const char* variable = std::getenv("PATH");
    std::string_view path = variable != nullptr ? variable : "";
    while (!path.empty()) {
        const auto colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        // Steps past the entry before it is judged, so `continue` cannot repeat it.
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        if (entry.empty() || entry.front() != '/') {
            continue;
        }
        const std::filesystem::path candidate = std::filesystem::path(entry) / name;
        std::error_code error;
        // A folder can pass the X_OK test too, hence the file type check; its `error` argument
        // makes an unreachable entry count as no match instead of throwing.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
