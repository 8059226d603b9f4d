/*
 * Loads, edits and replaces the JSON document that holds an archive's organisation. Both public
 * calls queue work on one executor: a load ends in loadState, while an edit runs applyNow, which
 * takes the lock file, reads the current document, compares it with the caller's and writes the
 * result. loadState goes to the disk on every call and uses the cache only to skip decoding
 * unchanged bytes. The mutex guards just that cache; the lock file orders writers.
 */
#include "MirvakCore/search/ArchiveWorkspaceRepository.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/FileLock.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* misplaced = "Archive organization requires a local archive directory without symbolic links.";
constexpr const char* notRegular = "Archive organization must be a regular file smaller than 4 MB.";
constexpr const char* tooLarge = "Archive organization has reached its storage limit.";

// Gives one spelling per location, so that roots can be compared directly: `/a/./b/` becomes
// `/a/b`, while `/` has no relative part and stays as it is. Dropping the trailing separator also
// matters to verifyLocation, because lstat on a path that ends in a slash follows a link instead
// of reporting it.
fs::path standardized(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path(); // a trailing separator
    }
    return normal;
}

const ArchiveSavedSearch* firstSearch(const ArchiveWorkspace& workspace, const std::string& id) {
    const auto found = std::find_if(workspace.savedSearches.begin(), workspace.savedSearches.end(),
                                    [&](const ArchiveSavedSearch& search) { return search.id == id; });
    return found == workspace.savedSearches.end() ? nullptr : &*found;
}

// A meeting without a record counts as one without tags, so the two compare equal in conflicts.
std::vector<std::string> tagsOf(const ArchiveWorkspace& workspace, const std::string& meetingID) {
    const auto found = workspace.meetings.find(meetingID);
    return found == workspace.meetings.end() ? std::vector<std::string>{} : found->second.tags;
}

// Whether the item the change touches differs between what the caller saw
// and what the file holds now, unless it already is what the change makes.
bool conflicts(const ArchiveWorkspaceChange& change, const ArchiveWorkspace& current,
               const ArchiveWorkspace& expected) {
    return std::visit(
        [&](const auto& edit) {
            using Edit = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::Tags>) {
                // The request is normalised first, so a mere difference in spelling is no
                // conflict. If the caller saw [a] and the file now holds [a, b], a request for [a,
                // b] passes and one for [c] is refused.
                const std::vector<std::string> wanted = ArchiveWorkspace::normalizedTags(edit.tags);
                const std::vector<std::string> now = tagsOf(current, edit.meetingID);
                return now != tagsOf(expected, edit.meetingID) && now != wanted;
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::SaveSearch>) {
                const ArchiveSavedSearch* now = firstSearch(current, edit.search.id);
                const ArchiveSavedSearch* seen = firstSearch(expected, edit.search.id);
                if (!now && !seen) {
                    return false;
                }
                if (now && seen && *now == *seen) {
                    return false;
                }
                // What remains is a search changed, added or removed since the caller looked. It
                // passes only if it already equals the requested one; a removed search has no
                // `now` and is refused, so saving does not bring it back.
                return !(now && *now == edit.search);
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::RemoveSearch>) {
                const ArchiveSavedSearch* now = firstSearch(current, edit.id);
                // Already gone, which is what the change wants, whatever the caller saw.
                if (!now) {
                    return false;
                }
                const ArchiveSavedSearch* seen = firstSearch(expected, edit.id);
                return !(seen && *seen == *now);
            } else {
                // Marks: the last writer wins.
                return false;
            }
        },
        change.edit);
}

} // namespace

ArchiveWorkspacePersistenceError::ArchiveWorkspacePersistenceError(Kind kind, std::string description)
    : Error(std::move(description)), kind_(kind) {}

ArchiveWorkspacePersistenceError ArchiveWorkspacePersistenceError::changed() {
    return ArchiveWorkspacePersistenceError(
        Kind::changed, "Archive organization changed or was removed since it was loaded. Reload it before saving.");
}

// file_ is built from root_, so root_ has to stay declared first. Making the root absolute once
// keeps a later change of working directory from moving the file.
ArchiveWorkspaceRepository::ArchiveWorkspaceRepository(const fs::path& archiveRoot)
    : root_(standardized(fs::absolute(archiveRoot))),
      file_(root_ / fileName),
      executor_(std::make_shared<SerialExecutor>()) {}

ArchiveWorkspaceRepository::~ArchiveWorkspaceRepository() = default;

fs::path ArchiveWorkspaceRepository::storageURL(const fs::path& archiveRoot) {
    return standardized(fs::absolute(archiveRoot)) / fileName;
}

std::future<ArchiveWorkspace> ArchiveWorkspaceRepository::load() {
    return executor_->submit([this] { return loadState().document; });
}

std::future<ArchiveWorkspace> ArchiveWorkspaceRepository::apply(ArchiveWorkspaceChange change,
                                                                std::optional<ArchiveWorkspace> expected) {
    return executor_->submit([this, change = std::move(change), expected = std::move(expected)] {
        return applyNow(change, expected);
    });
}

void ArchiveWorkspaceRepository::verifyLocation() const {
    if (!root_.is_absolute() || !file_.is_absolute() || standardized(file_.parent_path()) != root_) {
        throw CatalogError::invalid(misplaced);
    }
    struct stat status {};
    if (::lstat(root_.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        throw CatalogError::invalid(misplaced);
    }
}

ArchiveWorkspaceRepository::State ArchiveWorkspaceRepository::loadState() const {
    verifyLocation();
    // Checked on the open descriptor, so that nothing swapped in between a
    // check and the read is followed or read whole.
    FileDescriptor descriptor(::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor) {
        const int code = errno;
        // A missing root ends here as well. The cache is not consulted, so a deleted file reads as
        // empty and not as its last content.
        if (code == ENOENT) {
            return {};
        }
        if (code == ELOOP) {
            throw CatalogError::invalid(notRegular);
        }
        throw PosixError(code, file_.string(), "Open the archive organization");
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        throw PosixError(errno, file_.string(), "Examine the archive organization");
    }
    if (!S_ISREG(status.st_mode) || status.st_size > maximumBytes) {
        throw CatalogError::invalid(notRegular);
    }
    std::string bytes;
    // One byte of room beyond the limit is enough to tell the cases apart: 4194304 bytes pass,
    // 4194305 do not.
    bytes.resize(static_cast<std::size_t>(maximumBytes) + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(descriptor.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, file_.string(), "Read the archive organization");
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled > static_cast<std::size_t>(maximumBytes)) {
        throw CatalogError::invalid(notRegular); // grew since the check
    }
    bytes.resize(filled);
    {
        // This scope releases the mutex before the slow decoding below. A hit needs byte-for-byte
        // equality, so an edit by another process is noticed even when the size stays the same.
        std::lock_guard guard(cacheMutex_);
        if (cache_ && cache_->bytes == bytes) {
            return State{cache_->document, true};
        }
    }
    State state{ArchiveWorkspace::fromJSON(json::parse(bytes)), true};
    // Validation precedes caching, so a document that fails it is not stored here and a later hit
    // can skip the check.
    state.document.validate();
    std::lock_guard guard(cacheMutex_);
    cache_ = Cached{std::move(bytes), state.document};
    return state;
}

ArchiveWorkspace ArchiveWorkspaceRepository::applyNow(const ArchiveWorkspaceChange& change,
                                                      const std::optional<ArchiveWorkspace>& expected) {
    verifyLocation();
    // The lock file lives in the root, so the root must exist before the
    // read; it is the folder the document is written to anyway.
    fs::create_directories(root_);
    // Held until the function returns, so that reading, comparing and writing are one step to
    // other lock holders.
    FileLock lock(root_ / lockFileName);

    State state = loadState();
    if (expected) {
        // A caller who saw content learns that the file was removed, even if the touched item was
        // not part of that content.
        if (!state.exists && *expected != ArchiveWorkspace()) {
            throw ArchiveWorkspacePersistenceError::changed();
        }
        if (conflicts(change, state.document, *expected)) {
            throw ArchiveWorkspacePersistenceError::changed();
        }
    }
    // The document was validated as it was read, so only what the change
    // touches needs checking again.
    ArchiveWorkspace next = std::move(state.document);
    next.applyToValid(change);
    std::string bytes = json::compact(next.toJSON());
    // Checked before the write, so an oversized result leaves the old file in place; loadState
    // would refuse to read it back.
    if (static_cast<std::int64_t>(bytes.size()) > maximumBytes) {
        throw CatalogError::invalid(tooLarge);
    }
    // Checked again because the root may have been replaced by a link while this call waited for
    // the lock.
    verifyLocation();
    writeFileAtomically(file_, bytes);
    // Reached only after a successful write. If the write throws, the old entry stays, and it
    // counts only while its bytes equal the file's.
    std::lock_guard guard(cacheMutex_);
    cache_ = Cached{std::move(bytes), next};
    return next;
}

} // namespace mirvak
