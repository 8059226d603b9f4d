#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>

namespace mirvak {

// Makes sure the library root holds a library this system prepared before
// anything opens it: adopts a prepared library, turns an empty folder or a
// missing one into a new library, or copies the library of older versions
// into a staging folder beside the root, verifies the copy file by file
// (size and SHA-256), and publishes it with one exclusive rename. The old
// library is only ever read.
//
// Runs are serialised across processes by an advisory lock on
// `<parent>/.<name>.migration.lock`, held for the whole run.
class ArchiveMigration {
public:
    // Called with (staging root, legacy root, destination root) on the
    // verified staged copy, before it is marked and published; only when an
    // old library was copied. Whatever it throws aborts the run.
    using PrepareStagedArchive = std::function<void(const std::filesystem::path& stagingRoot,
                                                    const std::filesystem::path& legacyRoot,
                                                    const std::filesystem::path& destinationRoot)>;

    // Both roots are kept with "." and ".." removed; symbolic links are not
    // resolved here.
    ArchiveMigration(std::filesystem::path legacyRoot, std::filesystem::path destination,
                     PrepareStagedArchive prepareStagedArchive = {});

    const std::filesystem::path& legacyRoot() const { return legacyRoot_; }
    const std::filesystem::path& destination() const { return destination_; }

    // Returns `destination` once it is a prepared library. Blocks while
    // another run holds the lock. Throws ArchiveMigrationError, PosixError,
    // CancellationError (when `cancellation` is triggered) and whatever the
    // hook throws.
    std::filesystem::path prepare(std::stop_token cancellation = {}) const;

private:
    std::filesystem::path legacyRoot_;
    std::filesystem::path destination_;
    PrepareStagedArchive prepareStagedArchive_;
};

} // namespace mirvak
