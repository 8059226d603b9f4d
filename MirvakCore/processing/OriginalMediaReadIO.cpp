/*
 * Reads a meeting's manifest through open descriptors and detects changes made during the read.
 * The paths are first checked as text and with links resolved, then the folder is opened step by
 * step from the root, and the manifest is opened relative to that folder. Identities taken before
 * and after the read must agree before the bytes are parsed. A caller can later compare its held
 * folder with a fresh opening of the same path. Nothing is cached between calls.
 */
#include "MirvakCore/processing/OriginalMediaReadIO.h"
#include "MirvakCore/platform/Cancellation.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/PathComponents.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr auto notLocal = "The meeting must be in the local archive.";
constexpr auto notAvailable = "The meeting is no longer in the available archive.";
constexpr auto unreadableRoot = "The archive directory could not be read.";
constexpr auto unsafeFolder = "The meeting directory could not be read safely.";
constexpr auto invalidSize = "The meeting manifest has an invalid size.";
constexpr auto manifestGrew = "The meeting manifest grew while being read. Run verification again.";
constexpr auto manifestChanged = "The meeting manifest changed while being read. Run verification again.";
constexpr auto manifestNotRegular = "The meeting manifest is not a regular file.";
constexpr auto folderChanged = "The meeting moved or changed while checking. Run verification again.";

// O_NONBLOCK keeps an open from hanging on a named pipe put in place of a file or folder.
// O_NOFOLLOW covers just the last component, which is why folders are opened one by one.
constexpr int folderFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;
constexpr int fileFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// Falls back to EIO so that an error is never reported with code 0, which would read as success.
int currentErrno() {
    return errno != 0 ? errno : EIO;
}

OriginalMediaReadIO::Identity identityOf(const struct stat& status) {
    OriginalMediaReadIO::Identity identity;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.mode = static_cast<std::uint32_t>(status.st_mode);
    identity.size = static_cast<std::int64_t>(status.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    identity.changedSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    identity.changedNanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
    return identity;
}

std::vector<std::string> componentsOf(const fs::path& path) {
    std::vector<std::string> result;
    for (const fs::path& part : path) {
        // Drops the leading "/" and the empty part that a trailing slash leaves, so "/a/b/" and
        // "/a/b" both give a, b.
        if (part != "/" && !part.empty()) {
            result.push_back(part.string());
        }
    }
    return result;
}

std::optional<fs::path> realPath(const fs::path& path) {
    // With a null buffer realpath allocates the result, which must be freed here. It fails when
    // any component is missing, so a path that doesn't exist gives no value.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    fs::path result(resolved);
    std::free(resolved);
    return standardizedPath(result);
}

// The folder's components after the root's, when the root's are a strict
// prefix of them and none that follows is a Trash folder.
std::optional<std::vector<std::string>> below(const std::vector<std::string>& folder,
                                              const std::vector<std::string>& root) {
    // Comparing whole components keeps "/lib2/m" from passing as below "/lib", which a text prefix
    // would allow. The >= refuses the root itself and guarantees that the folder is long enough
    // for std::equal.
    if (root.size() >= folder.size() || !std::equal(root.begin(), root.end(), folder.begin())) {
        return std::nullopt;
    }
    std::vector<std::string> rest(folder.begin() + static_cast<std::ptrdiff_t>(root.size()), folder.end());
    // Only the part below the root is searched, so a root that itself lies under a ".trash" folder
    // is still accepted.
    if (std::find(rest.begin(), rest.end(), ".trash") != rest.end()) {
        return std::nullopt;
    }
    return rest;
}

} // namespace

bool OriginalMediaReadIO::Identity::isRegularFile() const {
    return (mode & S_IFMT) == S_IFREG;
}

std::vector<std::string> OriginalMediaReadIO::relativeComponents(const fs::path& directory,
                                                                 const fs::path& archiveRoot) {
    const std::string& folderText = directory.native();
    const std::string& rootText = archiveRoot.native();
    // System calls stop at the first NUL, so a path containing one would be checked as one name
    // and opened as another.
    if (!directory.is_absolute() || !archiveRoot.is_absolute() || folderText.find('\0') != std::string::npos ||
        rootText.find('\0') != std::string::npos) {
        throw Failure(notLocal);
    }
    const fs::path folder = standardizedPath(directory);
    const fs::path root = standardizedPath(archiveRoot);
    const auto plain = below(componentsOf(folder), componentsOf(root));
    // Resolved after the text is normalised, so ".." undoes the component
    // written before it, as in the plain form.
    const auto resolvedFolder = realPath(folder);
    const auto resolvedRoot = realPath(root);
    if (!plain || !resolvedFolder || !resolvedRoot ||
        !below(componentsOf(*resolvedFolder), componentsOf(*resolvedRoot))) {
        throw Failure(notAvailable);
    }
    // The components as written are returned, not the resolved ones. A link that stays inside the
    // archive passes both checks here, but openMeetingDirectory then meets it by name and refuses
    // it.
    return *plain;
}

std::shared_ptr<OriginalMediaReadIO::Handle> OriginalMediaReadIO::openMeetingDirectory(const fs::path& directory,
                                                                                       const fs::path& archiveRoot) {
    const std::vector<std::string> components = relativeComponents(directory, archiveRoot);
    // The root's own links are resolved beforehand, because O_NOFOLLOW would refuse a root whose
    // last component is a link.
    const auto root = realPath(standardizedPath(archiveRoot));
    if (!root) {
        throw Failure(unreadableRoot);
    }
    FileDescriptor current(::open(root->c_str(), folderFlags));
    if (!current) {
        throw Failure(unreadableRoot);
    }
    for (const std::string& component : components) {
        // The parent must stay open until openat has returned; the move then releases it, so one
        // folder is held at a time. With no slash in a component, O_NOFOLLOW applies to every step
        // below the root.
        FileDescriptor next(::openat(current.get(), component.c_str(), folderFlags));
        current = std::move(next);
        if (!current) {
            throw Failure(unsafeFolder);
        }
    }
    return std::make_shared<Handle>(std::move(current));
}

OriginalMediaReadIO::Identity OriginalMediaReadIO::identity(const Handle& handle) {
    struct stat status {};
    if (::fstat(handle.descriptor(), &status) != 0) {
        throw PosixError(currentErrno(), {}, "Read the file's metadata");
    }
    return identityOf(status);
}

std::optional<OriginalMediaReadIO::Identity> OriginalMediaReadIO::entryIdentity(std::string_view name,
                                                                                const Handle& directory) {
    struct stat status {};
    if (::fstatat(directory.descriptor(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

std::string OriginalMediaReadIO::readContents(const Handle& file, std::int64_t expectedSize, std::stop_token stop) {
    if (expectedSize < 0) {
        throw Failure(invalidSize);
    }
    std::vector<char> buffer(bufferBytes, 0);
    std::string result;
    const auto expected = static_cast<std::uint64_t>(expectedSize);
    while (true) {
        // Cannot wrap below zero: a read larger than the remainder throws before anything is
        // appended, so the result never exceeds the expected size.
        const std::uint64_t remainder = expected - result.size();
        // The extra byte reveals growth. For 10 expected bytes the first read asks for 11; once 10
        // have arrived the next asks for 1 and must return 0. For a remainder of 3000000 it asks
        // for 1048575 + 1, exactly the buffer.
        const std::size_t ask =
            static_cast<std::size_t>(std::min<std::uint64_t>(remainder, bufferBytes - 1)) + 1;
        checkCancellation(stop);
        const ssize_t count = ::read(file.descriptor(), buffer.data(), ask);
        checkCancellation(stop);
        if (count < 0) {
            // An interrupted read is repeated, after the stop token has been checked again.
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(currentErrno(), {}, "Read the meeting manifest");
        }
        if (static_cast<std::uint64_t>(count) > remainder) {
            throw Failure(manifestGrew);
        }
        if (count == 0) {
            if (result.size() != expected) {
                throw Failure(manifestChanged);
            }
            return result;
        }
        result.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

Meeting OriginalMediaReadIO::readManifest(const Handle& directory, std::stop_token stop) {
    constexpr const char* name = "manifest.json";
    FileDescriptor descriptor(::openat(directory.descriptor(), name, fileFlags));
    if (!descriptor) {
        throw PosixError(currentErrno(), name, "Open the meeting manifest");
    }
    const Handle manifest(std::move(descriptor));
    const Identity before = identity(manifest);
    // Must come before reading: the open also succeeds on a folder or a pipe, whose size says
    // nothing about readable content.
    if (!before.isRegularFile()) {
        throw Failure(manifestNotRegular);
    }
    const std::string bytes = readContents(manifest, before.size, stop);
    // The first comparison notices a write to the open file, the second a different file moved to
    // its name. A name that is gone gives no identity, which also counts as different. Parsing
    // waits for both, so bytes from a half-finished change are not decoded.
    if (identity(manifest) != before || entryIdentity(name, directory) != before) {
        throw Failure(manifestChanged);
    }
    checkCancellation(stop);
    Meeting meeting = Meeting::fromJSON(json::parse(bytes));
    checkCancellation(stop);
    return meeting;
}

void OriginalMediaReadIO::confirmMeetingDirectory(const Handle& held, const fs::path& directory,
                                                  const fs::path& archiveRoot) {
    relativeComponents(directory, archiveRoot);
    const std::shared_ptr<Handle> fresh = openMeetingDirectory(directory, archiveRoot);
    const Identity now = identity(*fresh);
    const Identity then = identity(held);
    // Size and times are left out because adding or removing an entry changes them while the
    // folder stays the same. The held descriptor keeps its inode in use, so a replacement folder
    // cannot be given the same number.
    if (now.device != then.device || now.inode != then.inode) {
        throw Failure(folderChanged);
    }
}

} // namespace mirvak
