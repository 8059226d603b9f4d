#pragma once

#include <filesystem>
#include <optional>

namespace mirvak {

// Locations compared the way the library's containment rules compare them:
// component by component, after "." and ".." are resolved by text.

// The path with "." and ".." resolved by text, repeated separators folded
// and no trailing separator; it does not look at the disk.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

// The standardized path with every symbolic link resolved as far as the
// path exists (the part that does not exist yet stays as written); none
// when the disk cannot be asked (permission denied, a link loop …).
std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path);

// The first component of `path` below `root`, when `path` begins with
// every component of `root` and has at least one more; none otherwise.
// Both are compared as given, so callers standardize them first.
std::optional<std::filesystem::path> firstComponentBelow(const std::filesystem::path& path,
                                                         const std::filesystem::path& root);

} // namespace mirvak
