#pragma once

#include <filesystem>

namespace mirvak {

// The path with "." and ".." removed and without a final separator, so that
// two spellings of one location compare equal. Purely textual: symbolic
// links are not resolved and a relative path stays relative.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

} // namespace mirvak
