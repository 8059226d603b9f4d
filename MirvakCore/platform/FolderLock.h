#pragma once

#include "MirvakCore/platform/FileDescriptor.h"

#include <filesystem>

namespace mirvak {

// An exclusive advisory lock on a folder, across threads and processes:
// `flock(LOCK_EX)` on a descriptor of the folder itself, held until the
// object goes away. Every writer that opens the same folder this way waits
// for the one before it. Adds no file to the folder. Readers that do not
// take the lock are not held up.
//
// Throws `PosixError` when the folder cannot be opened (missing, not a
// folder, no permission) or the lock fails for another reason than an
// interrupted wait.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    FolderLock(FolderLock&&) noexcept = default;
    FolderLock& operator=(FolderLock&&) noexcept = default;
    // Closing the descriptor releases the lock.
    ~FolderLock() = default;

private:
    FileDescriptor folder_;
};

} // namespace mirvak
