#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace mirvak {

// The first regular, executable file called `name` in the folders of PATH,
// in order. Relative entries (an empty one included) are passed over: what
// they find would depend on whatever folder the program runs in. Nothing
// when no folder has it.
std::optional<std::filesystem::path> executableOnPath(std::string_view name);

} // namespace mirvak
