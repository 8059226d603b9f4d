#pragma once

#include "MirvakCore/platform/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

// Opens the folder `relative` below the folder `base`, following symbolic
// links in `base` itself (the caller trusts it) but in none of the
// components of `relative`: the library may sit on a shared or synced drive
// where someone else can plant a link beside our folders, and a link there
// would carry what we write (or delete) outside the library.
// - With `creating`, missing components are made (mode 0755, filtered by
//   the umask); without it, a missing component gives no value.
// - A symbolic link, or an entry that is no folder, at any component throws
//   `PosixError` code ELOOP naming that component and `operation`.
// - Other failures throw `PosixError` with their errno.
// Once a folder is opened, writing by a path through it reaches that folder
// as long as nobody replaces a component in between; callers that write by
// path open it right before.
std::optional<FileDescriptor> openFolderBelow(const std::filesystem::path& base, const std::filesystem::path& relative,
                                              bool creating, const std::string& operation);

} // namespace mirvak
