#pragma once

#include <filesystem>

namespace mirvak {

// The `processing` folder of a meeting holds job requests, worker logs and
// work folders with the meeting's audio decoded. The library may sit on a
// shared or synced drive, so nothing below the meeting folder is followed:
// a symbolic link planted as `processing` or any folder below it is
// refused, never written through or deleted through.

// Creates `<meeting>/processing/<relative>` (an empty `relative` names
// `processing` itself) with any missing folder on the way and returns its
// path. A link or an entry other than a folder on the way throws
// `PosixError` code ELOOP; other failures throw `PosixError` with their
// errno.
std::filesystem::path createProcessingFolder(const std::filesystem::path& meeting,
                                             const std::filesystem::path& relative = {});

// Removes `<meeting>/processing/<relative>` and everything in it. Nothing
// there is success; a link on the way (the folder itself included) is
// left alone and removes nothing. Never throws.
void removeProcessingFolder(const std::filesystem::path& meeting, const std::filesystem::path& relative) noexcept;

} // namespace mirvak
