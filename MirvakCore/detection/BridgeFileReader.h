#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

// The one way the bridge reads a file another process may have planted:
// inbox events and snapshots, presence files and capture leases.
//
// The file is opened with O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, so a
// symbolic link is refused by the open itself and a FIFO or device cannot
// stall the reader; the type and size are then checked with fstat on that
// same descriptor, so nothing swapped in after a check by path is read.
// At most `maximumBytes` + 1 bytes are read even if the file grows meanwhile.
//
// Returns the contents, or nothing when the item is a symbolic link, is not
// a regular file, or holds more than `maximumBytes` bytes. Other failures
// (the item missing included: `PosixError` with ENOENT) throw `PosixError`.
std::optional<std::string> readBridgeFile(const std::filesystem::path& file, std::size_t maximumBytes,
                                          int directory = -100 /* AT_FDCWD */);

} // namespace mirvak
