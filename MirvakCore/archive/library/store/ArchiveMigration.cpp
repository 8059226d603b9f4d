/*
 * Brings a recording library from its old folder to a new one, or confirms on a later run that the
 * library already at the new place is the prepared one. A run checks both paths, takes a lock file
 * beside the destination, then branches on whether the destination exists. For a new one it fills
 * a staging folder, compares hashes, runs the hook, rescans the old library, writes a marker,
 * syncs and only then publishes under the final name. The marker holds a digest of the old
 * library's inventory, which later runs recompute to notice changes. The code here only reads the
 * old library.
 */
#include "MirvakCore/archive/library/store/ArchiveMigration.h"
#include "MirvakCore/platform/Cancellation.h"

#include "MirvakCore/archive/library/store/ArchiveMigrationError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Reading and copying stop to check for cancellation once per chunk, so this also bounds how much
// is read before a stop request is seen. A file of 2.5 chunks needs at least four reads, the last
// returning 0.
constexpr std::size_t chunkSize = 1'048'576;
// An inclusive limit: a marker of 16,384 bytes is accepted and one of 16,385 is refused before it
// is opened.
constexpr off_t markerLimit = 16'384;
constexpr const char* markerName = ".mirvak-library.json";

// --- messages ---------------------------------------------------------------

const char* const messageLocalFolders = "Recording libraries must use local folders.";
const char* const messageSeparateFolders =
    "The previous and new recording libraries must be separate folders.";
const char* const messageLockNotRegular = "The recording library migration lock is not a regular file.";
const char* const messageLegacyNotFolder =
    "The previous recording library must be a folder, not a symbolic link or another file type.";
const char* const messageLegacyHasMarker =
    "The previous library already contains library preparation metadata. Its location needs to be "
    "checked before copying.";
const char* const messageCopyMismatch =
    "The copied recordings did not match the originals. The previous library is unchanged.";
const char* const messageChangedWhileCopying =
    "The previous recording library changed while it was being copied. Close other Mirvak copies and "
    "try again.";
const char* const messageChangedAfterCopy =
    "The previous recording library changed after it was copied to Videos. An older Mirvak copy may "
    "have saved recordings there. Both libraries are preserved; check the older app and its library "
    "before continuing.";
const char* const messageItemChanged =
    "The recording library changed during copying. Its originals are unchanged by this operation; "
    "close other Mirvak copies and try again.";
const char* const messageInventoryUnsupported =
    "The previous recording library now contains a symbolic link or unsupported file type. Both "
    "libraries are preserved; check the older Mirvak copy before continuing.";
const char* const messageScanUnsupported =
    "A recording library contains a symbolic link or unsupported file type. Nothing was moved; check "
    "the library before trying again.";
const char* const messageMetadataNotRegular = "Prepared library metadata must use regular files.";

std::string messageNotPrepared(const fs::path& destination) {
    return "The folder at " + destination.string() +
           " already exists and is not the prepared Mirvak library. No recordings were moved or "
           "overwritten.";
}

[[noreturn]] void refuse(const std::string& message) { throw ArchiveMigrationError::invalid(message); }

// A failed system call: errno with the action that failed, so the user
// reads what was being done and the system's reason.
[[noreturn]] void throwPosix(const char* action, const fs::path& path) {
    // errno is saved first because building the path string may allocate, and that can overwrite
    // it.
    int code = errno;
    throw PosixError(code, path.string(), action);
}

// A failure the caller only passes on, without an action text of its own.
[[noreturn]] void throwPosix(const fs::path& path) {
    int code = errno;
    throw PosixError(code, path.string());
}

// --- file descriptors -------------------------------------------------------

int openNoFollow(const fs::path& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; links in
        // earlier components are still followed. A signal that interrupts the open only causes a
        // retry.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to `buffer.size()` bytes; 0 means end of file.
std::size_t readSome(int fd, std::vector<char>& buffer, std::size_t limit, const fs::path& path) {
    // The bytes go to the start of the buffer on every call, so the caller must use them before
    // reading again. The limit must not exceed the buffer's size, since read() gets it unchecked.
    // A short count is normal and does not mean end of file.
    for (;;) {
        ssize_t count = ::read(fd, buffer.data(), limit);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throwPosix(path);
        }
    }
}

void synchronize(int fd, const fs::path& path, const char* action = nullptr) {
    if (::fsync(fd) != 0) {
        if (action != nullptr) {
            throwPosix(action, path);
        }
        throwPosix(path);
    }
}

// --- attributes and scan results --------------------------------------------

constexpr std::uint16_t kindFolder = S_IFDIR;
constexpr std::uint16_t kindFile = S_IFREG;

// What lstat or fstat says about one item, compared as a whole to tell whether it was replaced or
// touched between two looks. Device and inode reveal a different file under the same name; the
// change time also moves on a chmod or when the modification time is set back. Access time is left
// out because reading the file can move it.
struct Attributes {
    std::uint16_t kind = 0;
    std::uint64_t device = 0; // dev_t is 64 bits wide here
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const Attributes&) const = default;
    bool isFolder() const { return kind == kindFolder; }
    bool isRegularFile() const { return kind == kindFile; }
};

Attributes attributesFrom(const struct stat& status) {
    Attributes a;
    // The mask keeps only the file type, so permission bits never appear in the kind that is
    // compared or written into the inventory digest.
    a.kind = static_cast<std::uint16_t>(status.st_mode & S_IFMT);
    a.device = static_cast<std::uint64_t>(status.st_dev);
    a.inode = static_cast<std::uint64_t>(status.st_ino);
    a.size = static_cast<std::int64_t>(status.st_size);
    a.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    a.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    a.changedSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    a.changedNanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
    return a;
}

// Only a missing item gives nullopt; any other failure throws, so an unreadable path is never
// taken for an absent one. lstat describes a symbolic link itself, which is how links end up as
// neither folder nor regular file.
std::optional<Attributes> attributesAt(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwPosix("Inspect a recording library item", path);
    }
    return attributesFrom(status);
}

Attributes attributesOfOpenFile(int fd, const fs::path& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throwPosix("Inspect an open recording library item", path);
    }
    return attributesFrom(status);
}

// One scanned item. The digest is set for regular files and empty for folders, and equality
// includes every attribute, so it suits comparing two scans of the same tree but not a tree with
// its copy.
struct Entry {
    Attributes attributes;
    std::optional<std::string> digest;
    bool operator==(const Entry&) const = default;
};

// The part of an entry that a faithful copy shares with its source. Inode, device and times
// necessarily differ between the two trees and are dropped.
struct Content {
    std::uint16_t kind = 0;
    std::int64_t size = 0;
    std::optional<std::string> digest;
    bool operator==(const Content&) const = default;
};

// Keys are relative paths; std::string orders bytes as unsigned values,
// which for UTF-8 names is code-point order and puts every folder before
// its content.
using ScanMap = std::map<std::string, Entry>;
using InventoryMap = std::map<std::string, Attributes>;

// The root's own key is the empty string, so its children get no leading slash: "" and "a" give
// "a", then "a" and "b" give "a/b".
std::string childPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

std::map<std::string, Content> contentOf(const ScanMap& scan) {
    std::map<std::string, Content> result;
    for (const auto& [path, entry] : scan) {
        Content c;
        c.kind = entry.attributes.kind;
        // A folder's size depends on the file system and on its history, so it is set to 0 to keep
        // equal trees equal.
        c.size = entry.digest ? entry.attributes.size : 0;
        c.digest = entry.digest;
        result.emplace(path, std::move(c));
    }
    return result;
}

// Names of one folder, hidden ones included, in the file system's order.
std::vector<std::string> listFolder(const fs::path& folder) {
    const FileDescriptor fd(openNoFollow(folder, O_RDONLY | O_DIRECTORY));
    if (!fd) {
        throwPosix(folder);
    }
    return folderEntryNames(fd.get(), folder.string(), {});
}

// fsync of a folder, with the action texts of a migration.
void synchronizeLibraryFolder(const fs::path& folder) {
    FileDescriptor fd(openNoFollow(folder, O_RDONLY | O_DIRECTORY));
    if (fd.get() < 0) {
        throwPosix("Open a recording library folder", folder);
    }
    synchronize(fd.get(), folder, "Synchronize a recording library folder");
}

// The lock across processes. Every way out of a run unlocks and closes.
class MigrationLock {
public:
    MigrationLock(const fs::path& path, const std::stop_token& token) {
        // The lock file is created when absent and is not deleted afterwards; the lock lies in
        // flock, not in the file's existence. O_NONBLOCK keeps the open from waiting if the path
        // turns out to be a device or a pipe, which the type check below then refuses.
        fd_ = FileDescriptor(openNoFollow(path, O_RDWR | O_CREAT | O_NONBLOCK, 0600));
        if (fd_.get() < 0) {
            throwPosix("Open the recording library migration lock", path);
        }
        if (!attributesOfOpenFile(fd_.get(), path).isRegularFile()) {
            refuse(messageLockNotRegular);
        }
        // Polls every 50 ms instead of blocking in flock, so that a stop request is noticed while
        // another process holds the lock. There is no time limit; without cancellation it waits
        // until the lock is free.
        while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                throwPosix("Lock the recording library", path);
            }
            checkCancellation(token);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        locked_ = true;
        // Catches a stop request that came while the lock was being obtained. If this throws, the
        // destructor does not run because construction is unfinished, but the descriptor member is
        // still destroyed, which gives up the lock.
        checkCancellation(token);
    }
    MigrationLock(const MigrationLock&) = delete;
    MigrationLock& operator=(const MigrationLock&) = delete;
    ~MigrationLock() {
        if (locked_) {
            ::flock(fd_.get(), LOCK_UN);
        }
    }

private:
    FileDescriptor fd_;
    bool locked_ = false;
};

// Removes the staging folder on every way out but a successful publish.
class StagingFolder {
public:
    explicit StagingFolder(fs::path path) : path_(std::move(path)) {
        // mkdir fails when the name already exists, so this object only ever owns, and later
        // deletes, a folder it made itself.
        if (::mkdir(path_.c_str(), 0700) != 0) {
            throwPosix(path_);
        }
        // mkdir's mode is filtered by the umask; the staging folder (and so
        // the published library) must be private whatever the umask is.
        if (::chmod(path_.c_str(), 0700) != 0) {
            // A throwing constructor gets no destructor call, so the folder must be removed here.
            // The code is saved first because the removal can change errno.
            int code = errno;
            removeQuietly();
            throw PosixError(code, path_.string());
        }
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder() {
        if (!published_) {
            removeQuietly();
        }
    }

    const fs::path& path() const { return path_; }
    // Must be called only after the folder has been moved to its final name; from then on the
    // destructor leaves the path alone.
    void markPublished() { published_ = true; }

private:
    void removeQuietly() {
        // Errors are swallowed because this runs in the destructor, often while another exception
        // is on its way to the caller.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    fs::path path_;
    bool published_ = false;
};

// One run of `prepare()`.
class Run {
public:
    // The paths and the hook are kept as references, so the objects passed in must outlive the
    // run.
    Run(const fs::path& legacyRoot, const fs::path& destination,
        const ArchiveMigration::PrepareStagedArchive& hook, std::stop_token token)
        : legacyRoot_(legacyRoot), destination_(destination), hook_(hook), token_(std::move(token)) {}

    fs::path prepare();

private:
    void validateRoots() const;
    fs::path existingDestination(const Attributes& destinationAttributes, bool legacyExists);
    fs::path newDestination(bool legacyExists);

    void scan(const fs::path& url, const std::string& relativePath, ScanMap& into);
    void copyEntries(const ScanMap& scanMap, const fs::path& from, const fs::path& to);
    void collectInventory(const fs::path& url, const std::string& relativePath, InventoryMap& into);
    std::string inventoryDigest(const InventoryMap& inventory) const;
    bool isPreparedLibrary(bool verifyingLegacy);
    void writeMarker(const fs::path& folder, bool includingLegacyRoot,
                     const std::optional<std::string>& legacyInventory);
    void synchronizeTree(const fs::path& folder);

    void check() const { checkCancellation(token_); }

    const fs::path& legacyRoot_;
    const fs::path& destination_;
    const ArchiveMigration::PrepareStagedArchive& hook_;
    std::stop_token token_;
};

void Run::validateRoots() const {
    auto isFileLocation = [](const fs::path& p) { return p.is_absolute(); };
    auto isRoot = [](const fs::path& p) { return p.string() == "/"; };
    auto hasZeroByte = [](const fs::path& p) { return p.string().find('\0') != std::string::npos; };
    // The root folder is refused because it has no name to derive the lock and staging names from
    // and would contain the other library. A zero byte is refused because system calls would cut
    // the path short at it.
    if (!isFileLocation(legacyRoot_) || !isFileLocation(destination_) || isRoot(legacyRoot_) ||
        isRoot(destination_) || hasZeroByte(legacyRoot_) || hasZeroByte(destination_)) {
        refuse(messageLocalFolders);
    }

    auto resolvedComponents = [](const fs::path& p) {
        std::error_code error;
        // Resolves symbolic links in the part of the path that exists, so two spellings of one
        // folder are recognized as the same. The destination need not exist yet. If resolving
        // fails, the path is compared as it was given.
        fs::path resolved = fs::weakly_canonical(p, error);
        if (error) {
            resolved = p;
        }
        std::vector<std::string> components;
        for (const auto& part : standardizedPath(resolved)) {
            if (!part.empty()) {
                components.push_back(part.string());
            }
        }
        return components;
    };
    auto legacy = resolvedComponents(legacyRoot_);
    auto destination = resolvedComponents(destination_);
    auto isPrefix = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
    };
    // Comparing components rather than text keeps neighbours apart: /v/lib is a prefix of
    // /v/lib/new and is refused, while /v/lib and /v/library pass. Equal paths are prefixes of
    // each other and are refused too. Nesting would make the copy part of its own source.
    if (isPrefix(legacy, destination) || isPrefix(destination, legacy)) {
        refuse(messageSeparateFolders);
    }
}

fs::path Run::prepare() {
    check();
    validateRoots();

    fs::path parent = destination_.parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) {
        throw PosixError(error.value(), parent.string());
    }

    std::string name = destination_.filename().string();
    // The lock sits beside the destination, which may not exist yet: /v/Lib gives
    // /v/.Lib.migration.lock. It is taken before either library is inspected, so a second run
    // waits and then sees the finished result of the first.
    MigrationLock lock(parent / ("." + name + ".migration.lock"), token_);

    std::optional<Attributes> legacy = attributesAt(legacyRoot_);
    if (legacy && !legacy->isFolder()) {
        refuse(messageLegacyNotFolder);
    }
    std::optional<Attributes> destination = attributesAt(destination_);
    if (destination) {
        return existingDestination(*destination, legacy.has_value());
    }
    return newDestination(legacy.has_value());
}

fs::path Run::existingDestination(const Attributes& destinationAttributes, bool legacyExists) {
    if (!destinationAttributes.isFolder()) {
        refuse(messageNotPrepared(destination_));
    }
    // False here means only that there is no marker; a marker that is present but does not fit has
    // already thrown.
    if (isPreparedLibrary(legacyExists)) {
        return destination_;
    }
    // With an old library present, even an empty destination without a marker is refused, since
    // accepting it would hide that nothing was copied.
    if (legacyExists) {
        refuse(messageNotPrepared(destination_));
    }
    // Without an old library, an empty folder can be adopted as a new library. Hidden names count
    // as content, so a single dot file is enough to refuse.
    if (!listFolder(destination_).empty()) {
        refuse(messageNotPrepared(destination_));
    }
    if (::chmod(destination_.c_str(), 0700) != 0) {
        throwPosix(destination_);
    }
    writeMarker(destination_, false, std::nullopt);
    return destination_;
}

fs::path Run::newDestination(bool legacyExists) {
    fs::path parent = destination_.parent_path();
    std::string name = destination_.filename().string();
    // Staging is a sibling of the destination, so publishing can be a move within one folder
    // instead of a second copy. The random part keeps it clear of leftovers from an interrupted
    // run.
    StagingFolder staging(parent / ("." + name + ".staging-" + Uuid::random().text()));

    std::optional<std::string> digest;
    if (legacyExists) {
        ScanMap original;
        scan(legacyRoot_, "", original);
        // Keys are relative to the root, so this finds a marker only at the top level; one inside
        // a subfolder has a longer key and is copied like any other file.
        if (original.contains(markerName)) {
            refuse(messageLegacyHasMarker);
        }
        copyEntries(original, legacyRoot_, staging.path());

        ScanMap staged;
        scan(staging.path(), "", staged);
        // The staged files are read back and hashed, so this compares what can be read from the
        // copy rather than what was meant to be written.
        if (contentOf(original) != contentOf(staged)) {
            refuse(messageCopyMismatch);
        }

        check();
        // The hook runs after the comparison, so its changes to the staged files are not taken for
        // copy errors, and before the marker and the sync, so they are published along with the
        // rest.
        if (hook_) {
            hook_(staging.path(), legacyRoot_, destination_);
        }

        ScanMap again;
        // A full second scan covers the time spent copying and in the hook. It compares every
        // attribute as well as the hashes, so even a changed permission or a file rewritten with
        // the same bytes stops the run.
        scan(legacyRoot_, "", again);
        if (again != original) {
            refuse(messageChangedWhileCopying);
        }
        InventoryMap inventory;
        // Builds the same keys and attributes that collectInventory gathers later, including the
        // empty key for the root, so an untouched old library yields the same digest on the next
        // run.
        for (const auto& [path, entry] : original) {
            inventory.emplace(path, entry.attributes);
        }
        digest = inventoryDigest(inventory);
    }

    check();
    writeMarker(staging.path(), legacyExists, digest);
    // Contents and marker are flushed before the publish, so that the final name should not appear
    // after a power loss with files that never reached the disk.
    synchronizeTree(staging.path());
    check();

    // The one moment the library comes into existence; a folder someone
    // else put there meanwhile is never replaced.
    try {
        publishExclusively(staging.path(), destination_, "Publish the prepared recording library");
    } catch (const PosixError& error) {
        // Something appeared at the destination after prepare() looked. It is left as it is, and
        // the staging folder is removed as the exception passes.
        if (error.code() == EEXIST || error.code() == ENOTEMPTY) {
            refuse(messageNotPrepared(destination_));
        }
        throw;
    }
    staging.markPublished();
    // Flushes the parent's directory entry, which holds the new name. A failure here is reported,
    // but the published library stays, and a later run recognizes it by its marker.
    synchronizeLibraryFolder(parent);
    return destination_;
}

void Run::scan(const fs::path& url, const std::string& relativePath, ScanMap& into) {
    check();
    std::optional<Attributes> before = attributesAt(url);
    if (!before) {
        refuse(messageItemChanged);
    }
    if (before->isRegularFile()) {
        FileDescriptor fd(openNoFollow(url, O_RDONLY | O_NONBLOCK));
        if (fd.get() < 0) {
            throwPosix("Read an original recording library file", url);
        }
        // The path could have been swapped between lstat and open; matching inode and times show
        // that the open file is the one inspected.
        if (attributesOfOpenFile(fd.get(), url) != *before) {
            refuse(messageItemChanged);
        }
        // Fed chunk by chunk so that cancellation is seen between chunks.
        Sha256 hash;
        std::vector<char> buffer(chunkSize);
        for (;;) {
            std::size_t count = readSome(fd.get(), buffer, buffer.size(), url);
            if (count == 0) {
                break;
            }
            check();
            hash.update(std::string_view(buffer.data(), count));
        }
        // Two checks after the last read: the descriptor shows whether the file was written
        // meanwhile, the path whether another file took its name. A deleted file gives nullopt,
        // which differs as well.
        if (attributesOfOpenFile(fd.get(), url) != *before || attributesAt(url) != before) {
            refuse(messageItemChanged);
        }
        into[relativePath] = Entry{*before, hash.finalHex()};
        return;
    }
    if (!before->isFolder()) {
        refuse(messageScanUnsupported);
    }
    for (const std::string& name : listFolder(url)) {
        scan(url / name, childPath(relativePath, name), into);
    }
    // Adding, removing or renaming an entry changes the folder's modification time, so a listing
    // that went stale during the walk is caught here.
    if (attributesAt(url) != before) {
        refuse(messageItemChanged);
    }
    into[relativePath] = Entry{*before, std::nullopt};
}

void Run::copyEntries(const ScanMap& scanMap, const fs::path& from, const fs::path& to) {
    std::vector<char> buffer(chunkSize);
    // Sorted keys put a folder before its content ("a" before "a/b"), so each parent exists by the
    // time its children are created. The empty key is skipped because it stands for the staging
    // folder itself.
    for (const auto& [path, entry] : scanMap) {
        if (path.empty()) {
            continue;
        }
        check();
        fs::path source = from / path;
        fs::path target = to / path;
        if (attributesAt(source) != entry.attributes) {
            refuse(messageItemChanged);
        }
        if (entry.attributes.isFolder()) {
            // Source permissions are not carried over: folders in the copy get 0700 and files at
            // most 0600. chmod follows because the umask may have removed bits from mkdir's mode.
            if (::mkdir(target.c_str(), 0700) != 0 || ::chmod(target.c_str(), 0700) != 0) {
                throwPosix(target);
            }
            continue;
        }
        FileDescriptor input(openNoFollow(source, O_RDONLY | O_NONBLOCK));
        if (input.get() < 0) {
            throwPosix("Read an original recording for copying", source);
        }
        if (attributesOfOpenFile(input.get(), source) != entry.attributes) {
            refuse(messageItemChanged);
        }
        // O_EXCL makes an existing target an error, so nothing in the staging folder is
        // overwritten.
        FileDescriptor output(openNoFollow(target, O_WRONLY | O_CREAT | O_EXCL, 0600));
        if (output.get() < 0) {
            throwPosix("Create a recording copy", target);
        }
        for (;;) {
            std::size_t count = readSome(input.get(), buffer, buffer.size(), source);
            if (count == 0) {
                break;
            }
            check();
            writeAllToDescriptor(output.get(), std::string_view(buffer.data(), count), target.string(), {});
        }
        synchronize(output.get(), target);
        if (attributesOfOpenFile(input.get(), source) != entry.attributes ||
            attributesAt(source) != entry.attributes) {
            refuse(messageItemChanged);
        }
        // Writing has set the copy's modification time to now, so the source's time is put back
        // after the last write. The first slot is the access time, which UTIME_OMIT leaves
        // untouched.
        struct timespec times[2] = {
            {0, UTIME_OMIT},
            {static_cast<time_t>(entry.attributes.modifiedSeconds),
             static_cast<long>(entry.attributes.modifiedNanoseconds)},
        };
        if (::futimens(output.get(), times) != 0) {
            throwPosix(target);
        }
    }
}

// A lighter walk than scan(): it reads no file contents and takes size and modification time as
// the sign of change, so checking a large library at each start stays quick.
void Run::collectInventory(const fs::path& url, const std::string& relativePath, InventoryMap& into) {
    check();
    std::optional<Attributes> attributes = attributesAt(url);
    if (!attributes) {
        refuse(messageItemChanged);
    }
    if (!attributes->isFolder() && !attributes->isRegularFile()) {
        refuse(messageInventoryUnsupported);
    }
    into[relativePath] = *attributes;
    if (attributes->isFolder()) {
        for (const std::string& name : listFolder(url)) {
            collectInventory(url / name, childPath(relativePath, name), into);
        }
    }
}

std::string Run::inventoryDigest(const InventoryMap& inventory) const {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& [path, attributes] : inventory) {
        std::string_view last = path;
        if (auto slash = last.rfind('/'); slash != std::string_view::npos) {
            last.remove_prefix(slash + 1);
        }
        // The Finder writes these files when someone merely opens a folder, so "m1/.DS_Store" is
        // left out while "m1/audio.wav" stays. The rescan during copying does still compare them.
        if (last == ".DS_Store") {
            continue;
        }
        nlohmann::json item = {{"path", path}, {"kind", attributes.kind}};
        // Folders contribute only path and kind. Their times would change with a .DS_Store file,
        // and device, inode and change time are left out so that the digest does not depend on
        // them.
        if (attributes.isRegularFile()) {
            item["size"] = attributes.size;
            item["modifiedSeconds"] = attributes.modifiedSeconds;
            item["modifiedNanoseconds"] = attributes.modifiedNanoseconds;
        }
        items.push_back(std::move(item));
    }
    // The digest covers the exact JSON text, so changing the keys, the item order or the slash
    // style would make digests in existing markers stop matching.
    return sha256Hex(json::compact(items, json::SlashStyle::escaped));
}

// Returns false only when there is no marker, and true when everything fits; every other outcome
// throws. The old library is compared only if it still exists, so it may be deleted after the
// move.
bool Run::isPreparedLibrary(bool verifyingLegacy) {
    fs::path markerPath = destination_ / markerName;
    std::optional<Attributes> attributes = attributesAt(markerPath);
    if (!attributes) {
        return false;
    }
    if (!attributes->isRegularFile() || attributes->size > markerLimit) {
        refuse(messageNotPrepared(destination_));
    }
    FileDescriptor fd(openNoFollow(markerPath, O_RDONLY | O_NONBLOCK));
    if (fd.get() < 0) {
        throwPosix("Read the recording library marker", markerPath);
    }
    if (attributesOfOpenFile(fd.get(), markerPath) != *attributes) {
        refuse(messageNotPrepared(destination_));
    }
    std::string text;
    std::vector<char> buffer(markerLimit + 1);
    // Reads until end of file or until the buffer's 16,385 bytes are used up, so a marker that
    // grows meanwhile cannot fill memory. For 200 bytes, the first read returns 200, the second
    // asks for 16,185 and gets 0.
    while (text.size() < buffer.size()) {
        std::size_t count = readSome(fd.get(), buffer, buffer.size() - text.size(), markerPath);
        if (count == 0) {
            break;
        }
        text.append(buffer.data(), count);
    }

    std::optional<std::string> legacyRoot;
    std::optional<std::string> legacyInventory;
    try {
        nlohmann::json marker = json::parse(text);
        // The recorded destination must equal the current path text exactly, so a library folder
        // that was moved or renamed along with its marker is refused.
        if (!marker.is_object() || json::required<std::int64_t>(marker, "version") != 1 ||
            json::required<std::string>(marker, "destination") != destination_.string()) {
            refuse(messageNotPrepared(destination_));
        }
        legacyRoot = json::optional<std::string>(marker, "legacyRoot");
        legacyInventory = json::optional<std::string>(marker, "legacyInventory");
    } catch (const nlohmann::json::exception&) {
        refuse(messageNotPrepared(destination_));
    } catch (const json::DecodingError&) {
        refuse(messageNotPrepared(destination_));
    }

    if (verifyingLegacy) {
        // A marker without this key belongs to a library that was prepared when no old one
        // existed; the empty value differs from any path, so an old library that turns up later is
        // refused too.
        if (legacyRoot != legacyRoot_.string()) {
            refuse(messageNotPrepared(destination_));
        }
        if (!legacyInventory) {
            refuse(messageChangedAfterCopy);
        }
        InventoryMap inventory;
        collectInventory(legacyRoot_, "", inventory);
        if (inventoryDigest(inventory) != *legacyInventory) {
            refuse(messageChangedAfterCopy);
        }
    }
    return true;
}

void Run::writeMarker(const fs::path& folder, bool includingLegacyRoot,
                      const std::optional<std::string>& legacyInventory) {
    // Optional keys are left out instead of written as null. For a fresh library the marker holds
    // just the version and the destination.
    nlohmann::json marker = {{"version", 1}, {"destination", destination_.string()}};
    if (includingLegacyRoot) {
        marker["legacyRoot"] = legacyRoot_.string();
    }
    if (legacyInventory) {
        marker["legacyInventory"] = *legacyInventory;
    }
    std::string bytes = json::compact(marker, json::SlashStyle::escaped);

    // Written under a temporary name in the same folder and published when complete, so a reader
    // never finds a half-written marker under the real name.
    fs::path temporary = folder / (".mirvak-marker-" + Uuid::random().text());
    FileDescriptor fd(openNoFollow(temporary, O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (fd.get() < 0) {
        throwPosix("Create the recording library marker", temporary);
    }
    // Clears the temporary file if writing or publishing throws, which leaves an adopted empty
    // folder empty for the next attempt. The result of unlink is ignored, as the name may be gone
    // by then. It is declared after the path it refers to and so is destroyed before it.
    struct RemoveTemporary {
        const fs::path& path;
        ~RemoveTemporary() { ::unlink(path.c_str()); }
    } removeTemporary{temporary};

    writeAllToDescriptor(fd.get(), bytes, temporary.string(), {});
    synchronize(fd.get(), temporary);
    // Never replaces a marker that is already there.
    publishExclusively(temporary, folder / markerName, "Publish the recording library marker");
    fd.reset();
    synchronizeLibraryFolder(folder);
}

// Works from the bottom up: files and subfolders are flushed first, then the folder that lists
// them. It walks what is on disk rather than the scan, so files added by the hook and the marker
// are included.
void Run::synchronizeTree(const fs::path& folder) {
    for (const std::string& name : listFolder(folder)) {
        check();
        fs::path item = folder / name;
        struct stat status {};
        if (::lstat(item.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                refuse(messageItemChanged);
            }
            throwPosix("Inspect a recording library item", item);
        }
        if (S_ISDIR(status.st_mode)) {
            synchronizeTree(item);
        } else if (S_ISREG(status.st_mode)) {
            FileDescriptor fd(openNoFollow(item, O_RDONLY | O_NONBLOCK));
            if (fd.get() < 0) {
                throwPosix("Open a prepared recording for synchronization", item);
            }
            synchronize(fd.get(), item, "Synchronize a prepared recording");
        } else {
            // The scan has already refused links and special files in the old library, so such an
            // item came into the staging folder afterwards.
            refuse(messageMetadataNotRegular);
        }
    }
    synchronizeLibraryFolder(folder);
}

} // namespace

// Both paths are standardized once here, because the marker check compares them as text and needs
// the same spelling on every run.
ArchiveMigration::ArchiveMigration(fs::path legacyRoot, fs::path destination,
                                   PrepareStagedArchive prepareStagedArchive)
    : legacyRoot_(standardizedPath(legacyRoot)),
      destination_(standardizedPath(destination)),
      prepareStagedArchive_(std::move(prepareStagedArchive)) {}

// Each call gets its own run with its own lock and staging folder, while this object stays
// unchanged. The run refers to members of this object and ends before the call returns.
fs::path ArchiveMigration::prepare(std::stop_token cancellation) const {
    Run run(legacyRoot_, destination_, prepareStagedArchive_, std::move(cancellation));
    return run.prepare();
}

} // namespace mirvak
