/*
 * Copies a prepared backup package into a synced folder and publishes it only after the copy's
 * SHA-256 has been checked. `upload` resolves and validates the folder, settles the case of a
 * finished file, then opens the package and the job's partial file and compares what an earlier
 * attempt left with the package's start. It appends synchronised chunks, hashes the whole partial
 * file and renames it. The partial file's length is the resume point; checkpoints are reported but
 * not read here. `discardPartial` composes the same partial name again, so the two must agree on
 * it.
 */
#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "MirvakCore/platform/Cancellation.h"

#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

const char* const outsideArchive = "Choose a synced folder outside the recording archive.";
const char* const noFolder = "Choose a synced folder in Settings.";
const char* const staleFolder = "Choose the synced folder again in Settings, then upload a new copy.";
const char* const differentBackup = "A different backup already exists at the destination. No file was replaced.";
const char* const readOnly = "The synced folder is unavailable or read-only.";
const char* const unsafePartial = "The partial backup is unsafe. Choose another folder.";
const char* const partialTooLong = "A partial backup does not match this upload. Choose another folder.";
const char* const partialDiffers = "A partial backup does not match this upload. No file was replaced.";
const char* const incomplete = "The prepared copy is incomplete.";
const char* const unverified = "The copied backup could not be verified. Retry without changing the originals.";
const char* const generic =
    "The backup could not complete. Check the destination, then retry. Your local recording is unchanged.";

// 1 MiB is the unit of reading, synchronising, progress reports and cancellation checks alike. A
// larger value means fewer fdatasync calls but a longer wait before a cancellation is noticed.
constexpr std::int64_t chunkSize = 1 << 20;

// Whether every component of `prefix` begins `path`.
bool beginsWith(const fs::path& path, const fs::path& prefix) {
    // Compares whole components, so "/a/bc" does not begin with "/a/b", as a plain string
    // comparison would claim. The four-iterator form stops at the shorter path; equal paths count
    // as a match.
    auto [prefixEnd, pathAt] = std::mismatch(prefix.begin(), prefix.end(), path.begin(), path.end());
    (void)pathAt;
    return prefixEnd == prefix.end();
}

fs::path realLocation(const fs::path& path) {
    const auto resolved = resolvedPath(path);
    if (!resolved) {
        throw PosixError(EACCES, path.string(), "Resolve the folder");
    }
    return standardizedPath(*resolved);
}

// Reads exactly `size` bytes at `offset` unless the file ends first;
// returns how many it read.
std::size_t readAt(int descriptor, char* buffer, std::size_t size, std::int64_t offset, const std::string& shown) {
    std::size_t total = 0;
    while (total < size) {
        const ssize_t count = ::pread(descriptor, buffer + total, size - total, static_cast<off_t>(offset + total));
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

// pwrite may take fewer bytes than asked, so pointer, remaining size and offset move together
// until nothing is left. If it wrote 4096 of 10000 bytes at offset 0, the next call writes 5904
// bytes at 4096.
void writeAt(int descriptor, const char* bytes, std::size_t size, std::int64_t offset, const std::string& shown) {
    while (size > 0) {
        const ssize_t count = ::pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shown, "Write the partial backup");
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
        offset += count;
    }
}

// Hashes from offset 0 to the end of the file, whatever was read or written through the descriptor
// before. `buffer` is scratch space and is overwritten; it must not be empty, since a zero-length
// read would look like the end of the file.
std::string digestOf(int descriptor, const std::string& shown, std::vector<char>& buffer, const std::stop_token& stop) {
    Sha256 digest;
    for (std::int64_t offset = 0;;) {
        checkCancellation(stop);
        const std::size_t count = readAt(descriptor, buffer.data(), buffer.size(), offset, shown);
        if (count == 0) {
            break;
        }
        digest.update(std::string_view(buffer.data(), count));
        offset += static_cast<std::int64_t>(count);
    }
    return digest.finalHex();
}

// The job's partial file, created or reopened without following a link.
FileDescriptor openPartial(const fs::path& partial) {
    // O_EXCL separates a new file from a leftover one: only EEXIST leads on to reopening. A
    // symbolic link at the name also gives EEXIST, and O_NOFOLLOW then makes the second open fail.
    FileDescriptor created(::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (created) {
        return created;
    }
    if (errno != EEXIST) {
        throw CloudUploadError::invalid(readOnly);
    }
    // O_NONBLOCK: a FIFO planted there must not stall the upload; it is
    // refused as unsafe right after.
    FileDescriptor existing(::open(partial.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!existing) {
        throw CloudUploadError::invalid(readOnly);
    }
    return existing;
}

} // namespace

SyncedFolderUploader::SyncedFolderUploader(fs::path archiveRoot, Hooks hooks)
    : archiveRoot_(std::move(archiveRoot)), hooks_(std::move(hooks)) {}

void SyncedFolderUploader::validate(const fs::path& folder) const {
    if (!folder.is_absolute()) {
        throw CloudUploadError::invalid(outsideArchive);
    }
    const fs::path destination = realLocation(folder);
    const fs::path archive = realLocation(archiveRoot_);
    // Both directions count. With the archive at "/home/u/rec", the first test refuses
    // "/home/u/rec/sync" and the second refuses "/home/u"; "/home/u/sync" passes both.
    if (beginsWith(destination, archive) || beginsWith(archive, destination)) {
        throw CloudUploadError::invalid(outsideArchive);
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw PosixError(errno, folder.string(), "Read the synced folder");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw CloudUploadError::invalid(outsideArchive);
    }
}

CloudUploadReceipt SyncedFolderUploader::upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                                                const Progress& progress, std::stop_token stop) {
    if (!job.folderBookmark) {
        throw CloudUploadError::invalid(noFolder);
    }
    const CloudFolderBookmark::Resolved resolved = CloudFolderBookmark::resolve(*job.folderBookmark);
    if (resolved.stale) {
        throw CloudUploadError::invalid(staleFolder);
    }
    const fs::path& folder = resolved.folder;
    validate(folder);
    // Both ids become file names; the queue file admits UUIDs only.
    if (!Uuid::parse(job.id) || !Uuid::parse(job.meetingID)) {
        throw CloudUploadError::invalid(generic);
    }
    // The job ID is in both names, so two jobs for one meeting do not share a file. Both names lie
    // in the same folder, which keeps the final rename within one directory.
    const fs::path finalFile = folder / ("Mirvak-" + job.meetingID + "-" + job.id + ".zip");
    const fs::path partialFile = folder / (".mirvak-" + job.id + ".partial");

    std::vector<char> buffer(static_cast<std::size_t>(chunkSize));
    struct stat finalStatus {};
    if (::stat(finalFile.c_str(), &finalStatus) == 0) {
        if (CloudPackageBuilder::sha256Hex(finalFile, stop) == package.sha256) {
            return {std::nullopt, finalFile};
        }
        throw CloudUploadError::invalid(differentBackup);
    }

    const FileDescriptor input = CloudPackageBuilder::openRegularFile(package.url);
    const FileDescriptor partial = openPartial(partialFile);
    struct stat status {};
    // The check is made on the open descriptor, so it covers the very file written below. A link
    // count above 1 would mean that the bytes also change under another name.
    if (::fstat(partial.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        throw CloudUploadError::invalid(unsafePartial);
    }
    const std::int64_t existing = status.st_size;
    if (package.bytes < existing) {
        throw CloudUploadError::invalid(partialTooLong);
    }

    // What an earlier attempt left must be the start of this package.
    std::vector<char> other(static_cast<std::size_t>(chunkSize));
    std::int64_t offset = 0;
    while (offset < existing) {
        checkCancellation(stop);
        const auto size = static_cast<std::size_t>(std::min(existing - offset, chunkSize));
        const std::size_t fromPartial = readAt(partial.get(), buffer.data(), size, offset, partialFile.string());
        const std::size_t fromPackage = readAt(input.get(), other.data(), size, offset, package.url.string());
        // Unequal counts mean that one file ended early; only with equal counts may memcmp use one
        // length for both buffers.
        if (fromPartial != fromPackage || std::memcmp(buffer.data(), other.data(), fromPartial) != 0) {
            throw CloudUploadError::invalid(partialDiffers);
        }
        if (fromPartial == 0) {
            break; // both ended: equal
        }
        offset += static_cast<std::int64_t>(fromPartial);
    }
    offset = existing;
    checkCancellation(stop);

    // For a 2,500,000-byte package with 1,048,576 bytes already in place, the passes write
    // 1,048,576 and 402,848 bytes and report 2,097,152 and 2,500,000. A partial file of full
    // length skips the loop, reports no progress and goes straight to the digest.
    while (offset < package.bytes) {
        const auto size = static_cast<std::size_t>(std::min(package.bytes - offset, chunkSize));
        const std::size_t count = readAt(input.get(), buffer.data(), size, offset, package.url.string());
        if (count == 0) {
            throw CloudUploadError::invalid(incomplete);
        }
        writeAt(partial.get(), buffer.data(), count, offset, partialFile.string());
        // Durable before it is reported: a checkpoint never runs ahead of the disk.
        if (::fdatasync(partial.get()) != 0) {
            throw PosixError(errno, partialFile.string(), "Save the partial backup");
        }
        offset += static_cast<std::int64_t>(count);
        progress(CloudUploadCheckpoint{std::nullopt, offset});
        checkCancellation(stop);
    }

    // Reads the partial file back from its start, so the digest covers resumed and new bytes alike
    // and also notices a package that changed during the copy. On a mismatch the partial file
    // stays.
    if (digestOf(partial.get(), partialFile.string(), buffer, stop) != package.sha256) {
        throw CloudUploadError::invalid(unverified);
    }
    if (hooks_.beforeRename) {
        hooks_.beforeRename();
    }
    publishExclusively(partialFile, finalFile, "Publish the backup");
    // The rename alters the folder's entries, not the file data that fdatasync covered, so the
    // folder is synchronised before the receipt is returned.
    synchronizeFolder(folder);
    return {std::nullopt, finalFile};
}

void SyncedFolderUploader::discardPartial(const CloudUploadJob& job) noexcept {
    try {
        if (!job.folderBookmark || !Uuid::parse(job.id)) {
            return;
        }
        const CloudFolderBookmark::Resolved resolved = CloudFolderBookmark::resolve(*job.folderBookmark);
        if (resolved.stale) {
            return;
        }
        // Both calls below work relative to this descriptor, so the item checked and the item
        // removed are looked up in the same folder even if its path is renamed meanwhile.
        const FileDescriptor folder(::open(resolved.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder) {
            return;
        }
        const std::string name = ".mirvak-" + job.id + ".partial";
        struct stat status {};
        if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            ::unlinkat(folder.get(), name.c_str(), 0);
        }
    } catch (...) {
        // Best effort: the partial file stays where it is.
    }
}

} // namespace mirvak
