#pragma once

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/search/ArchiveWorkspace.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The edit was refused because the item it touches (or the whole file) was
// changed or removed by someone else since the caller's document was loaded.
class ArchiveWorkspacePersistenceError : public Error {
public:
    enum class Kind { changed };

    static ArchiveWorkspacePersistenceError changed();

    Kind kind() const noexcept { return kind_; }
    bool operator==(const ArchiveWorkspacePersistenceError& other) const noexcept { return kind_ == other.kind_; }

private:
    ArchiveWorkspacePersistenceError(Kind kind, std::string description);

    Kind kind_;
};

// The only reader and writer of `archive-workspace.json` in one archive
// root. It keeps no copy of the document: every call reads the file.
//
// `apply` reads the file afresh, checks the touched item against the
// document the caller last saw (`expected`), applies the change and
// replaces the file atomically. Edits of different items by two windows or
// two processes therefore merge, and conflicting edits of one item are
// refused with `ArchiveWorkspacePersistenceError::changed` instead of
// overwriting each other. Between processes, each `apply` holds an
// exclusive lock on `.archive-workspace.lock` in the root from its read to
// the replacement; without it two writers that read the same version would
// each write their own edit on top of it and one would be lost. Readers
// take no lock: the atomic replacement always leaves a whole file.
//
// Calls run one at a time on the repository's own executor. Errors are
// `CatalogError::invalid` with the user-facing message unless said
// otherwise; read, decode, folder and write failures pass through.
class ArchiveWorkspaceRepository {
public:
    static constexpr std::string_view fileName = "archive-workspace.json";
    static constexpr std::string_view lockFileName = ".archive-workspace.lock";
    // The most bytes the document may occupy, read or written.
    static constexpr std::int64_t maximumBytes = 4 * 1024 * 1024;

    // Stores the root (made absolute, `.` and `..` resolved) and the file
    // directly inside it; touches nothing on disk.
    explicit ArchiveWorkspaceRepository(const std::filesystem::path& archiveRoot);
    ~ArchiveWorkspaceRepository();
    ArchiveWorkspaceRepository(const ArchiveWorkspaceRepository&) = delete;
    ArchiveWorkspaceRepository& operator=(const ArchiveWorkspaceRepository&) = delete;

    // The file a repository for that root would use.
    static std::filesystem::path storageURL(const std::filesystem::path& archiveRoot);

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& file() const { return file_; }

    // The current document; the empty workspace, creating nothing, when
    // there is no file.
    std::future<ArchiveWorkspace> load();

    // Applies one change to the file's current content and returns the
    // document as written. With `expected`, a missing file must have been
    // expected empty, and the touched item must be as the caller saw it
    // (or already as the change would make it); otherwise `changed`. The
    // file is written even when the change alters nothing.
    std::future<ArchiveWorkspace> apply(ArchiveWorkspaceChange change, std::optional<ArchiveWorkspace> expected);

    struct State {
        ArchiveWorkspace document;
        bool exists = false;
    };
    // The shared first step of `load` and `apply`, synchronous: the file
    // is opened without following a link or blocking on a FIFO, checked on
    // the open descriptor (a regular file of at most `maximumBytes`), read
    // up to one byte past the limit, decoded and validated.
    State loadState() const;
    // The file lies directly in the root, and the root is no symbolic link
    // (a root that cannot be examined, for example a missing one, passes).
    void verifyLocation() const;

private:
    ArchiveWorkspace applyNow(const ArchiveWorkspaceChange& change, const std::optional<ArchiveWorkspace>& expected);

    // The bytes this repository last read or wrote, with their document: a
    // fresh read (under the lock, before each change) that finds the very
    // same bytes need not decode and validate four megabytes again.
    struct Cached {
        std::string bytes;
        ArchiveWorkspace document;
    };
    mutable std::mutex cacheMutex_;
    mutable std::optional<Cached> cache_;

    std::filesystem::path root_;
    std::filesystem::path file_;
    std::shared_ptr<SerialExecutor> executor_;
};

} // namespace mirvak
