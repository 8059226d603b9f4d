#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>

namespace mirvak {

// What stands at a path, as lstat describes it (a symbolic link itself, not
// its target). Two identities are equal when every field is: a rewrite
// changes the times or size, a replacement the inode.
struct ExportFileIdentity {
    struct Time {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const Time&) const = default;
    };

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint16_t mode = 0;
    std::int64_t size = 0;
    Time modificationTime;
    Time statusChangeTime;

    bool operator==(const ExportFileIdentity&) const = default;
};

// The refusal of an export whose destination is no longer what the user
// confirmed.
inline constexpr const char* exportDestinationChangedMessage =
    "The export destination changed while saving. Choose the file again to confirm replacement.";

// The identity of whatever is at `path`, or nothing when nothing is there.
// Other lstat failures throw `PosixError`.
std::optional<ExportFileIdentity> exportFileIdentity(const std::filesystem::path& path);

// The one way an export writes a file where the user chose. The content is
// written to ".mirvak-export-<UUID>.tmp" beside the destination (created
// exclusively, owner read and write only) and then renamed onto the
// destination, so the destination is never half written:
// - `validate` (the caller's own checks: meeting still in the live archive,
//   destination acceptable) runs before anything is created and again
//   after the content is written, immediately before the move;
// - the destination's identity is taken before writing and after the
//   second check; when a file appeared, disappeared or changed meanwhile,
//   the export fails with "The export destination changed while saving.
//   Choose the file again to confirm replacement." and leaves it alone;
// - a destination that did not exist is published by an exclusive rename,
//   so a file that appears at the last moment is never overwritten
//   (`PosixError` EEXIST); an existing one is replaced atomically.
// Cancellation (`CancellationError`) is tested at the start, after writing
// and before the move. Every way out removes the temporary file; a
// temporary file of another call is never touched.
using ExportValidation = std::function<void()>;
using ExportWriter = std::function<void(const std::filesystem::path& temporaryFile)>;

void replaceExportFile(const std::filesystem::path& destination, const ExportValidation& validate,
                       std::string_view data, std::stop_token stop = {});
// The same, for content another component produces itself: `write` gets the
// temporary file, which exists and is empty, and fills it.
void replaceExportFile(const std::filesystem::path& destination, const ExportValidation& validate,
                       const ExportWriter& write, std::stop_token stop = {});

} // namespace mirvak
