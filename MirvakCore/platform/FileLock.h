#pragma once

#include <filesystem>

namespace mirvak {

// An exclusive advisory lock (flock) on a file, held across processes:
// every participant opens the same path and takes the lock before touching
// what it guards. One object stands for one held lock: it is created locked
// (blocking until the lock is granted) and unlocked once, by `unlock()` or
// by destruction. The lock file is never written, truncated or removed; it
// only exists to be locked.
//
// Steps of the constructor:
// 1. open the path read-write, creating it with mode 0600 (umask applies)
//    when missing, close-on-exec, never following a symbolic link;
// 2. flock(LOCK_EX), waiting as long as another holder keeps it.
// A failed open (a missing parent folder gives ENOENT: the caller creates
// the folder first) or lock throws `PosixError` with errno; nothing stays
// open. A holder that dies releases the lock with its descriptor, so a
// crashed process never leaves it taken.
//
// flock locks belong to the open file description, so a second FileLock on
// the same path waits even inside the same process: take at most one per
// file per process.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Releases the lock and closes the descriptor; errors are ignored.
    // Later calls do nothing.
    void unlock() noexcept;

private:
    int descriptor_ = -1;
};

} // namespace mirvak
