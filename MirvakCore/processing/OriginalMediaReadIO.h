#pragma once

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class Meeting;

// How original-media verification reads a meeting folder without being
// fooled by links, renames or files that change underneath it.
//
// The meeting folder is reached from the library root one folder at a time
// through open descriptors (`openat` with O_NOFOLLOW | O_DIRECTORY), never
// through a path the file system could redirect: symbolic links in the
// root's own path are followed, none below it. Files are opened relative
// to that folder without following a final link. The identity of every
// object read (device, inode, type bits, size, modification and change
// times) is compared before and after reading and against a fresh lookup
// by name, so a file replaced or changed during the check is noticed.
//
// Refusals of this type are `Failure` with a fixed message; failures of the
// system calls themselves are `PosixError`. Cancellation, where a
// `std::stop_token` is taken, is `CancellationError`. Operations are
// synchronous, share no state and may run on any thread; every descriptor
// belongs to a `Handle` or is closed before the call returns.
struct OriginalMediaReadIO {
    // A refusal; its description is the whole message the user sees.
    class Failure : public Error {
    public:
        explicit Failure(std::string message) : Error(std::move(message)) {}
    };

    // One open folder or file; closed when the last owner lets go.
    class Handle {
    public:
        explicit Handle(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
        int descriptor() const noexcept { return descriptor_.get(); }

    private:
        FileDescriptor descriptor_;
    };

    // What fstat/fstatat report about one object; equal only when all eight
    // fields are.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t mode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;

        bool isRegularFile() const;
        bool operator==(const Identity&) const = default;
    };

    // The reading buffer, and the most asked for in one read.
    static constexpr std::size_t bufferBytes = 1048576;

    // The meeting folder's path components below the root. Both paths must
    // be absolute and free of NUL ("The meeting must be in the local
    // archive."); the folder must lie strictly below the root and outside
    // any `.trash` folder, compared both as written (with "." and ".."
    // resolved) and with every link resolved ("The meeting is no longer in
    // the available archive."). Opens nothing.
    static std::vector<std::string> relativeComponents(const std::filesystem::path& directory,
                                                       const std::filesystem::path& archiveRoot);

    // The meeting folder reached by descriptor-relative opens from the
    // resolved root. "The archive directory could not be read." when the
    // root does not open as a folder; "The meeting directory could not be
    // read safely." when a folder below it is missing, a link or not a
    // folder.
    static std::shared_ptr<Handle> openMeetingDirectory(const std::filesystem::path& directory,
                                                        const std::filesystem::path& archiveRoot);

    // fstat of the handle; `PosixError` on failure.
    static Identity identity(const Handle& handle);
    // fstatat of `name` in the folder without following a final link; none
    // when the lookup fails for any reason.
    static std::optional<Identity> entryIdentity(std::string_view name, const Handle& directory);

    // Everything in the file, which must hold exactly `expectedSize` bytes:
    // more bytes than expected is "The meeting manifest grew while being
    // read. Run verification again.", an end at another length "The meeting
    // manifest changed while being read. Run verification again.". Each read
    // asks for at most one byte beyond what is still expected.
    static std::string readContents(const Handle& file, std::int64_t expectedSize, std::stop_token stop = {});

    // The folder's `manifest.json`, read only when it is a regular file that
    // stays the same object through the read and is still what the name
    // refers to afterwards; decoded strictly.
    static Meeting readManifest(const Handle& directory, std::stop_token stop = {});

    // Opens the meeting folder afresh and checks it is the same folder
    // (device and inode) as `held`: "The meeting moved or changed while
    // checking. Run verification again." otherwise.
    static void confirmMeetingDirectory(const Handle& held, const std::filesystem::path& directory,
                                        const std::filesystem::path& archiveRoot);
};

} // namespace mirvak
