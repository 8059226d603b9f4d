#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace mirvak {

// What a job's failure tells the user. A full disk is named as such rather
// than by the text of the call that met it ("disk I/O error" from SQLite
// when nothing at all is left, "Write the file: No space left on device"
// with a little left), which would not tell a user what to do:
// - ENOSPC or EDQUOT from a file operation, and SQLite's "database or disk
//   is full" (raised by SQLite or handed on by the catalog), are a full disk;
// - SQLite's I/O error is one when `freeBytes` (of the disks written to)
//   reports less than `nearlyFull` left; when it throws, the error keeps
//   its own text.
// Every other failure keeps its own description.
std::string processingFailureText(const std::exception& error, const std::function<std::int64_t()>& freeBytes);

inline constexpr const char* diskFullText =
    "The disk is full. Free up space on the library's disk, then try again.";

// Less free space than this counts as a full disk for an I/O error.
inline constexpr std::int64_t nearlyFull = 1024 * 1024;

} // namespace mirvak
