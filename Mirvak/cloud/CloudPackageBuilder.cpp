/*
 * Turns a finalized meeting folder into a ZIP with a recorded size and SHA-256, and later checks
 * that the ZIP is still the same. `prepare` lists the folder, copies the files to a staging
 * folder, lists again to detect changes, then packs the copies and hashes the result. Each pass
 * over the folder validates it anew and works on open descriptors rather than paths. Packages live
 * in one cache folder per job, which `prepare` clears first and removes again on failure. The
 * object's own members do not change after construction.
 */
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "MirvakCore/platform/Cancellation.h"

#include "Mirvak/catalog/MeetingFolderWalk.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

const char* const notInLiveArchive = "Choose a finalized meeting in the live archive.";
const char* const unsafeFolder = "The meeting folder is unavailable or unsafe.";
const char* const notFinalized = "Only finalized meetings can be uploaded. Finish an active or paused recording first.";
const char* const unreadable = "The meeting could not be read.";
const char* const symbolicLinks = "Meeting backups cannot include symbolic links.";
const char* const movedOutside = "A meeting file moved outside its folder.";
const char* const unsupported = "A meeting contains an unsupported file.";
const char* const manifestMissing = "The meeting manifest is missing.";
const char* const notRegular = "A backup input is not a regular file.";
const char* const unreadableName =
    "A meeting file\u2019s name is not valid UTF-8 text. Rename that file, then upload again.";
const char* const changedMeanwhile =
    "The meeting changed while its copy was being prepared. Retry after processing or editing finishes.";
const char* const zipFailed = "The backup package could not be prepared. Retry; the originals are unchanged.";
const char* const emptyPackage = "The backup package is empty.";
const char* const packageChanged =
    "The prepared copy is unavailable or changed. Cancel this job and upload a new snapshot.";

// 1,048,576 bytes. This is also how much copying or hashing can go on between two looks at the
// stop token.
constexpr std::size_t chunkSize = 1 << 20;

// One file of a meeting folder as the inventory sees it. Two inventories
// that differ in any field mean the meeting changed between them.
struct Item {
    std::string path; // relative to the meeting folder, components joined with "/"
    std::int64_t bytes = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::string identifier; // "<st_dev>:<st_ino>"

    // Comparing the identifier as well catches a file replaced by another of the same size and
    // time, since the new one has a different inode.
    bool operator==(const Item&) const = default;
};

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

// The lower-cased extension of a file name ("" for none).
std::string extensionOf(const std::string& name) {
    // "clip.MOV" gives "mov", while ".mov" and "clip" give nothing. A whole path works for the
    // comparisons below as well: "a.b/clip" gives "b/clip", which matches no known extension.
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : lowercased(name.substr(dot + 1));
}

// Files a writer is still busy with, checked but never packed.
bool isLeftOut(const std::string& name) {
    // Only the last extension counts, so "clip.mov.partial" is left out.
    const std::string extension = extensionOf(name);
    return extension == "tmp" || extension == "partial" || extension == "lock";
}

// Media segments are compressed already; deflating them costs minutes on a
// long meeting and saves nothing.
bool isStored(const std::string& path) {
    const std::string extension = extensionOf(path);
    return extension == "mov" || extension == "mp4" || extension == "m4a" || extension == "aac";
}

// A code of zero would read as success, so it is reported as EIO.
PosixError posixError(const std::error_code& code, const fs::path& path, const char* operation) {
    return PosixError(code.value() != 0 ? code.value() : EIO, path.string(), operation);
}

// Makes every missing folder of `folder` with 0700. An existing item that is
// no folder fails with ENOTDIR.
void createFolders(const fs::path& folder) {
    fs::path current;
    for (const fs::path& component : folder) {
        current /= component;
        // The mode applies to folders made here; those already present keep theirs.
        if (::mkdir(current.c_str(), 0700) == 0) {
            continue;
        }
        // Saved at once, because the `stat` below may overwrite `errno`.
        const int error = errno;
        struct stat status {};
        // EEXIST is the normal case for the upper folders, beginning with "/". `stat` follows
        // links, so a link to a folder is accepted, and a dangling one fails with EEXIST.
        if (error != EEXIST || ::stat(current.c_str(), &status) != 0) {
            throw PosixError(error, current.string(), "Create the package folder");
        }
        if (!S_ISDIR(status.st_mode)) {
            throw PosixError(ENOTDIR, current.string(), "Create the package folder");
        }
    }
}

// A folder that does not exist is no error for `remove_all`.
void removeTree(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) {
        throw posixError(error, folder, "Remove the package folder");
    }
}

// Reads up to `size` bytes, retrying interrupted and short reads until the
// end of the file.
std::size_t readSome(int descriptor, char* buffer, std::size_t size, const std::string& shown) {
    // A result below `size` means the end of the file was reached, and zero that nothing was left;
    // the copy and hash loops rely on this to stop.
    std::size_t total = 0;
    while (total < size) {
        const ssize_t count = ::read(descriptor, buffer + total, size - total);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shown, "Read the file");
        }
        if (count == 0) {
            break;
        }
        total += static_cast<std::size_t>(count);
    }
    return total;
}

// A write may take fewer bytes than asked, so the loop advances by what was taken until nothing is
// left.
void writeAll(int descriptor, const char* bytes, std::size_t size, const std::string& shown) {
    while (size > 0) {
        const ssize_t count = ::write(descriptor, bytes, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shown, "Write the staged copy");
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
}

// The open meeting folder, from a validated walk.
FileDescriptor openMeetingFolder(int walked, const fs::path& shown) {
    // Opening "." gives the caller a descriptor of its own, with its own reading position, which
    // does not depend on the walk's.
    FileDescriptor folder(::openat(walked, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        throw PosixError(errno, shown.string(), "Read the meeting folder");
    }
    return folder;
}

// The inventory: a walk on descriptors with every entry looked at without
// following it, so nothing reached lies outside the meeting folder.
class Inventory {
public:
    // Only a reference to the token is kept, so the token must outlive the inventory.
    explicit Inventory(const std::stop_token& stop) : stop_(stop) {}

    // Returns the files sorted by path. `readdir` promises no order, and without the sort two
    // listings of an unchanged folder could compare as different.
    std::vector<Item> take(int meetingFolder) {
        // A fresh descriptor starts at the first entry and can be given away to the directory
        // stream, while the caller keeps its own.
        FileDescriptor root(::openat(meetingFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root) {
            throw CloudUploadError::invalid(unreadable);
        }
        items_.clear();
        visit(std::move(root), "", 0);
        // Only a manifest at the top counts; "audio/manifest.json" does not satisfy this.
        if (std::none_of(items_.begin(), items_.end(), [](const Item& item) { return item.path == "manifest.json"; })) {
            throw CloudUploadError::invalid(manifestMissing);
        }
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& left, const Item& right) { return left.path < right.path; });
        return std::move(items_);
    }

private:
    struct DirectoryCloser {
        void operator()(DIR* directory) const noexcept { ::closedir(directory); }
    };

    // Adds the regular files of one folder to `items_` and calls itself for each subfolder.
    // `prefix` is the path so far, empty for the meeting folder at depth 0.
    void visit(FileDescriptor folder, const std::string& prefix, std::size_t depth) {
        // Each level keeps a directory open while the ones below are read. Too deep a folder fails
        // the whole inventory, since skipping it would leave files out of the backup unnoticed.
        if (depth > Archive::maximumWalkDepth) {
            throw CloudUploadError::invalid(unreadable);
        }
        // `folder` keeps the descriptor until the stream exists, so it is still closed if this
        // fails.
        std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(folder.get()));
        if (!directory) {
            throw CloudUploadError::invalid(unreadable);
        }
        (void)folder.release(); // the stream owns it now
        const int descriptor = ::dirfd(directory.get());
        for (;;) {
            // `readdir` returns null both at the end and on an error; only a cleared `errno` tells
            // the two apart.
            errno = 0;
            const dirent* entry = ::readdir(directory.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    throw PosixError(errno, prefix, "Read the meeting folder");
                }
                return;
            }
            const std::string name = entry->d_name;
            // Skipped before any check, so a hidden link does not refuse the meeting.
            if (name.empty() || name.front() == '.') {
                continue; // ".", "..", and hidden entries with all below them
            }
            checkCancellation(stop_);
            const std::string path = prefix.empty() ? name : prefix + "/" + name;
            struct stat status {};
            if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                throw PosixError(errno, path, "Read the meeting file");
            }
            // Links are refused before the extension is looked at, so a link named "x.tmp" fails
            // the inventory too.
            if (S_ISLNK(status.st_mode)) {
                throw CloudUploadError::invalid(symbolicLinks);
            }
            if (S_ISDIR(status.st_mode)) {
                requireTextName(name);
                // The entry may have been swapped since `fstatat`; O_NOFOLLOW keeps a link put in
                // its place from leading out of the folder.
                FileDescriptor child(
                    ::openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!child) {
                    if (errno == ELOOP || errno == ENOTDIR) { // replaced since it was looked at
                        throw CloudUploadError::invalid(movedOutside);
                    }
                    throw PosixError(errno, path, "Read the meeting folder");
                }
                visit(std::move(child), path, depth + 1);
                continue;
            }
            // Pipes, sockets and devices end here.
            if (!S_ISREG(status.st_mode)) {
                throw CloudUploadError::invalid(unsupported);
            }
            // Comes after the folder branch, so a folder named "x.tmp" is still walked, and before
            // the name check, so a file that is not packed may have any name.
            if (isLeftOut(name)) {
                continue;
            }
            requireTextName(name);
            // Size and times come from the `fstatat` above, without opening the file.
            items_.push_back({path, static_cast<std::int64_t>(status.st_size),
                              static_cast<std::int64_t>(status.st_mtim.tv_sec),
                              static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                              std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino)});
        }
    }

    // A package names its entries in UTF-8, as its readers expect: a name
    // of other bytes would come back as another name (or none) from the
    // backup, so such a file refuses the meeting with a text of its own.
    static void requireTextName(const std::string& name) {
        if (!text::isValidUtf8(name)) {
            throw CloudUploadError::invalid(unreadableName);
        }
    }

    const std::stop_token& stop_;
    std::vector<Item> items_;
};

// Opens the folder of `relative` (its components but the last) below
// `meetingFolder`, never following a link.
FileDescriptor openParentBelow(int meetingFolder, const fs::path& relative) {
    // O_PATH is enough, because these descriptors serve only as starting points for further
    // `openat` calls.
    FileDescriptor current(::openat(meetingFolder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) {
        throw PosixError(errno, relative.string(), "Read the meeting folder");
    }
    const fs::path parent = relative.parent_path();
    // One component at a time, because O_NOFOLLOW guards only the last one of a path. For
    // "audio/mic/a.m4a" this opens "audio", then "mic"; for "manifest.json" the parent is empty
    // and the meeting folder itself is returned.
    for (const fs::path& component : parent) {
        FileDescriptor next(::openat(current.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            if (errno == ELOOP || errno == ENOTDIR) {
                throw CloudUploadError::invalid(movedOutside);
            }
            throw PosixError(errno, relative.string(), "Read the meeting folder");
        }
        current = std::move(next);
    }
    return current;
}

// Copies one listed file to the same relative path below `staging`. It does not compare the copied
// length with the item; `prepare` finds such changes with its second inventory.
void copyItem(int meetingFolder, const Item& item, const fs::path& staging, std::vector<char>& buffer,
              const std::stop_token& stop) {
    checkCancellation(stop);
    const fs::path relative = item.path;
    const fs::path target = staging / relative;
    createFolders(target.parent_path());
    const FileDescriptor parent = openParentBelow(meetingFolder, relative);
    auto input = openRegularFile(parent.get(), relative.filename(), O_RDONLY | O_CLOEXEC, item.path,
                                 "Read the meeting file");
    if (!input) {
        throw CloudUploadError::invalid(notRegular);
    }
    // O_EXCL demands a new file, which holds because `prepare` starts with an empty staging
    // folder. Mode 0600 keeps the copy to the user.
    FileDescriptor output(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!output) {
        throw PosixError(errno, target.string(), "Create the staged copy");
    }
    for (;;) {
        const std::size_t count = readSome(input->get(), buffer.data(), buffer.size(), item.path);
        if (count == 0) {
            break;
        }
        checkCancellation(stop);
        writeAll(output.get(), buffer.data(), count, target.string());
    }
    // A write error the system held back can still show up here, before the copy is packed.
    if (::fsync(output.get()) != 0) {
        throw PosixError(errno, target.string(), "Save the staged copy");
    }
}

// A nonzero result makes libzip abandon the `zip_close` in progress.
int cancelZip(zip_t*, void* state) { return static_cast<const std::stop_token*>(state)->stop_requested() ? 1 : 0; }

void reportZipProgress(zip_t*, double done, void* state) {
    // The pointer leads to the caller's function object, which may be empty when nobody wants
    // progress.
    const auto& report = *static_cast<const std::function<void(double)>*>(state);
    if (report) {
        report(done);
    }
}

// Discarding frees the archive without writing it, so an exception on the way leaves no ZIP
// behind.
struct ZipDiscard {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};

// Writes `zipFile` from the staged folder: "Meeting/" and every folder
// below it as directory entries, then the files, all names UTF-8.
void writeZip(const fs::path& zipFile, const fs::path& staging, const std::vector<Item>& items,
              const std::stop_token& stop, const std::function<void(double)>& progress) {
    int openError = 0;
    // With ZIP_EXCL an existing file is an error, so entries are never added to an old package.
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_EXCL, &openError));
    if (!archive) {
        throw CloudUploadError::invalid(zipFailed);
    }
    // libzip calls these back during `zip_close` and keeps only the pointers; both objects belong
    // to the caller and outlive the archive. The casts only satisfy the `void*` parameter, as the
    // callbacks read them as const again.
    zip_register_cancel_callback_with_state(archive.get(), cancelZip, nullptr,
                                            const_cast<std::stop_token*>(&stop));
    // 0.01 asks for a report about every one percent of the work.
    zip_register_progress_callback_with_state(archive.get(), 0.01, reportZipProgress, nullptr,
                                              const_cast<std::function<void(double)>*>(&progress));
    // The set drops repeats and sorts a parent before its children. "audio/mic/a.m4a" adds
    // "Meeting/audio/" and "Meeting/audio/mic/". The names come from the packed files, so a folder
    // with none below it gets no entry.
    std::set<std::string> folders = {"Meeting/"};
    for (const Item& item : items) {
        for (auto slash = item.path.find('/'); slash != std::string::npos; slash = item.path.find('/', slash + 1)) {
            folders.insert("Meeting/" + item.path.substr(0, slash + 1));
        }
    }
    for (const std::string& folder : folders) {
        if (zip_dir_add(archive.get(), folder.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
            throw CloudUploadError::invalid(zipFailed);
        }
    }
    for (const Item& item : items) {
        const fs::path staged = staging / fs::path(item.path);
        // This only notes the path, from offset 0 to the end of the file. The data is read in
        // `zip_close`, so the staged copies must stay until then.
        zip_source_t* source = zip_source_file(archive.get(), staged.c_str(), 0, -1);
        if (source == nullptr) {
            throw CloudUploadError::invalid(zipFailed);
        }
        const std::string name = "Meeting/" + item.path;
        const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it must
            // be freed here.
            zip_source_free(source);
            throw CloudUploadError::invalid(zipFailed);
        }
        const zip_int32_t method = isStored(item.path) ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), method, 0) != 0) {
            throw CloudUploadError::invalid(zipFailed);
        }
    }
    // The real reading and compressing starts with the close below, so this is the last cheap
    // place to give up.
    checkCancellation(stop);
    // libzip writes a temporary file beside the target and renames it on
    // success; a failed or cancelled close leaves the target absent.
    if (zip_close(archive.get()) != 0) {
        // A cancelled close fails like any other, and the token tells the two apart. The archive
        // is still owned here and is discarded as the exception leaves.
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        throw CloudUploadError::invalid(zipFailed);
    }
    (void)archive.release(); // closed, and freed by zip_close
}

} // namespace

CloudPackageBuilder::CloudPackageBuilder(fs::path archiveRoot, fs::path cacheRoot, Hooks hooks)
    : archiveRoot_(std::move(archiveRoot)), cacheRoot_(std::move(cacheRoot)), hooks_(std::move(hooks)) {}

namespace {

// The rules of `validate`; the walk it returns holds the meeting folder's
// descriptor for the caller that goes on to read the folder.
struct Validated {
    std::unique_ptr<MeetingFolderWalk> walk;
    MeetingFolderWalk::Reached reached;
};

// Checks the paths as written, then with links resolved, then walks to the folder and reads the
// meeting from where the walk arrived. Each step relies on the ones before it.
Validated validated(const fs::path& archiveRoot, const fs::path& source, std::string_view meetingID) {
    if (!source.is_absolute() || !archiveRoot.is_absolute()) {
        throw CloudUploadError::invalid(notInLiveArchive);
    }
    const fs::path root = standardizedPath(archiveRoot);
    const fs::path folder = standardizedPath(source);
    // Compares the cleaned-up paths only, so "root/x/../../other" is already refused here, as is
    // anything in ".trash".
    const auto below = firstComponentBelow(folder, root);
    if (!below || *below == ".trash") {
        throw CloudUploadError::invalid(notInLiveArchive);
    }
    // A folder can lie below the root by name and still be a link to somewhere else; comparing the
    // resolved paths refuses that.
    const auto resolvedRoot = resolvedPath(root);
    const auto resolvedFolder = resolvedPath(folder);
    if (!resolvedRoot || !resolvedFolder || !firstComponentBelow(*resolvedFolder, *resolvedRoot)) {
        throw CloudUploadError::invalid(notInLiveArchive);
    }
    Validated result;
    result.walk = std::make_unique<MeetingFolderWalk>(
        root, MeetingFolderWalk::Messages{notInLiveArchive, notInLiveArchive, unsafeFolder});
    try {
        result.reached = result.walk->walk(folder, [] {});
    } catch (const CatalogError& error) {
        // Rewords the walk's error but keeps its description, so callers deal with one error type
        // for a refused folder.
        throw CloudUploadError::invalid(error.description());
    }
    const Meeting meeting = Archive::read(result.reached.folder);
    // The id also names the package file, so only a UUID will do.
    if (!Uuid::parse(meetingID) || meeting.id() != meetingID || meeting.state != SessionState::finalized) {
        // A malformed id, a meeting with another id and one not yet finalized all share this text.
        throw CloudUploadError::invalid(notFinalized);
    }
    return result;
}

} // namespace

void CloudPackageBuilder::validate(const fs::path& source, std::string_view meetingID) const {
    (void)validated(archiveRoot_, source, meetingID);
}

// The id becomes a path component as it stands, so callers must have it checked as a UUID before
// they use the result.
fs::path CloudPackageBuilder::packageFolder(std::string_view jobID) const {
    return cacheRoot_ / std::string(jobID);
}

// The first validation runs before the cache is touched, so a refused meeting leaves an earlier
// package of the job in place.
CloudPreparedPackage CloudPackageBuilder::prepare(const fs::path& source, std::string_view meetingID,
                                                  std::string_view jobID, std::stop_token stop) const {
    (void)validated(archiveRoot_, source, meetingID);
    if (!Uuid::parse(jobID)) { // it names a folder below the cache
        throw CloudUploadError::invalid(zipFailed);
    }
    const fs::path folder = packageFolder(jobID);
    const fs::path staging = folder / "Meeting";
    std::error_code existing;
    // Looks at the item itself rather than through a link. A status that cannot be read is not
    // `not_found` either, so `removeTree` runs and reports the trouble.
    if (fs::symlink_status(folder, existing).type() != fs::file_type::not_found) {
        removeTree(folder);
    }
    createFolders(staging);

    try {
        std::vector<Item> first;
        {
            // Validated again to get a walk with an open descriptor. The block closes both before
            // the second pass, which has to reach the folder afresh.
            const Validated meeting = validated(archiveRoot_, source, meetingID);
            const FileDescriptor open = openMeetingFolder(meeting.reached.descriptor, source);
            first = Inventory(stop).take(open.get());
            std::vector<char> buffer(chunkSize);
            for (const Item& item : first) {
                copyItem(open.get(), item, staging, buffer, stop);
            }
        }
        // Runs between the copy and the second inventory, so a change made by the hook is noticed
        // below.
        if (hooks_.afterStagingCopy) {
            hooks_.afterStagingCopy();
        }
        {
            // Going through the path again also notices a meeting that was moved or is no longer
            // finalized.
            const Validated meeting = validated(archiveRoot_, source, meetingID);
            const FileDescriptor open = openMeetingFolder(meeting.reached.descriptor, source);
            // The copying lies between the two inventories. If a file grew from 4,096 to 8,192
            // bytes meanwhile, its `bytes` differ and the package is refused instead of mixing old
            // and new content.
            if (Inventory(stop).take(open.get()) != first) {
                throw CloudUploadError::invalid(changedMeanwhile);
            }
        }

        const fs::path zipFile = folder / ("Mirvak-" + std::string(meetingID) + ".zip");
        // Packs the staged copies, so edits to the meeting from here on cannot reach the package.
        writeZip(zipFile, staging, first, stop, hooks_.zipProgress);
        checkCancellation(stop);
        // The mode libzip gives the file depends on the process's umask, so it is set explicitly.
        if (::chmod(zipFile.c_str(), 0600) != 0) {
            throw PosixError(errno, zipFile.string(), "Protect the backup package");
        }
        struct stat status {};
        if (::lstat(zipFile.c_str(), &status) != 0) {
            throw PosixError(errno, zipFile.string(), "Read the backup package");
        }
        if (status.st_size < 1) {
            throw CloudUploadError::invalid(emptyPackage);
        }
        // Size and digest are taken from the finished file; they are what `check` compares later.
        std::string digest = sha256Hex(zipFile, stop);
        // Still inside the `try`: if the staging folder cannot be removed, the whole job folder is
        // cleaned up and the call fails.
        removeTree(staging);
        return {zipFile, static_cast<std::int64_t>(status.st_size), std::move(digest)};
    } catch (...) {
        // The overload with an error code does not throw for a file that cannot be removed, so the
        // original exception goes on. Cancellation takes this path too.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
}

// Goes from cheap to costly: the id, the path as written, the resolved path, the size and at last
// the digest, which reads the whole file.
void CloudPackageBuilder::check(const CloudPreparedPackage& package, std::string_view jobID,
                                std::stop_token stop) const {
    if (!Uuid::parse(jobID)) {
        throw CloudUploadError::invalid(packageChanged);
    }
    const fs::path expected = standardizedPath(packageFolder(jobID));
    // The package must lie directly in the job's folder; one a level deeper has a different parent
    // and is refused. Its file name is not compared.
    if (!package.url.is_absolute() || standardizedPath(package.url).parent_path() != expected) {
        throw CloudUploadError::invalid(packageChanged);
    }
    // Resolving both sides allows a cache that is itself reached through a link, but refuses a
    // package that links out of the job's folder.
    const auto resolvedPackage = resolvedPath(package.url);
    const auto resolvedExpected = resolvedPath(expected);
    if (!resolvedPackage || !resolvedExpected || resolvedPackage->parent_path() != *resolvedExpected) {
        throw CloudUploadError::invalid(packageChanged);
    }
    const FileDescriptor file = openRegularFile(package.url);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw PosixError(errno, package.url.string(), "Read the backup package");
    }
    // A different size settles the matter without reading the content.
    if (static_cast<std::int64_t>(status.st_size) != package.bytes) {
        throw CloudUploadError::invalid(packageChanged);
    }
    if (sha256Hex(package.url, stop) != package.sha256) {
        throw CloudUploadError::invalid(packageChanged);
    }
}

void CloudPackageBuilder::removePackage(std::string_view jobID) const noexcept {
    try {
        // This check guards the deletion: an empty id would name the cache root itself, and ".."
        // the folder above it.
        if (!Uuid::parse(jobID)) {
            return;
        }
        std::error_code ignored;
        fs::remove_all(packageFolder(jobID), ignored);
    } catch (...) {
        // Nothing to report: a package left behind is taken away by the
        // next prepare of the job.
    }
}

FileDescriptor CloudPackageBuilder::openRegularFile(const fs::path& file) {
    // The qualifier is needed because the member of the same name hides the free function. An
    // empty result means the item is no regular file; other failures arrive as exceptions.
    auto opened = mirvak::openRegularFile(AT_FDCWD, file, O_RDONLY | O_CLOEXEC, file.string(), "Open the backup input");
    if (!opened) {
        throw CloudUploadError::invalid(notRegular);
    }
    return std::move(*opened);
}

// Hashes the file in chunks, so memory use does not grow with its size. An empty file gives the
// digest of no bytes, and a requested stop ends the loop at the next chunk.
std::string CloudPackageBuilder::sha256Hex(const fs::path& file, std::stop_token stop) {
    const FileDescriptor opened = openRegularFile(file);
    Sha256 digest;
    std::vector<char> buffer(chunkSize);
    for (;;) {
        const std::size_t count = readSome(opened.get(), buffer.data(), buffer.size(), file.string());
        if (count == 0) {
            break;
        }
        checkCancellation(stop);
        digest.update(std::string_view(buffer.data(), count));
    }
    return digest.finalHex();
}

} // namespace mirvak
