#include "MirvakCore/platform/AtomicFile.h"

#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Uuid.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace {

std::filesystem::path parentFolder(const std::filesystem::path& path) {
    std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

bool isAtomicTemporaryName(std::string_view name) {
    constexpr std::string_view prefix = ".mirvak-";
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view text = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::optional<Uuid> uuid = Uuid::parse(text);
    return uuid && uuid->text() == text;
}

std::vector<std::pair<std::string, int>> removeAbandonedTemporaryFiles(int folder,
                                                                       std::chrono::system_clock::time_point now) {
    std::vector<std::pair<std::string, int>> failures;
    std::vector<std::string> names;
    try {
        names = folderEntryNames(folder, {}, "List the folder");
    } catch (const PosixError&) {
        return failures; // a folder that cannot be listed holds nothing to remove either
    }
    for (const std::string& name : names) {
        struct stat status {};
        if (!isAtomicTemporaryName(name) || ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            continue;
        }
        const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec));
        if (modified + abandonedTemporaryAge >= now) {
            continue;
        }
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            failures.emplace_back(name, errno);
        }
    }
    return failures;
}

void synchronizeFolder(const std::filesystem::path& folder) {
    const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor) {
        throw PosixError(errno, folder.string(), "Open the folder");
    }
    if (::fsync(descriptor.get()) != 0) {
        throw PosixError(errno, folder.string(), "Synchronize the folder");
    }
}

namespace {

// The steps of both forms: `folder` is AT_FDCWD with whole paths, or an open
// folder with names in it. Every failure names the file being saved: the
// temporary one is gone by the time anyone reads the message, and its name
// means nothing to a user.
void replaceAtomically(int folder, const std::filesystem::path& temporaryName, const std::filesystem::path& targetName,
                       const std::filesystem::path& shownTarget, std::string_view bytes, mode_t mode) {
    FileDescriptor descriptor(
        ::openat(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!descriptor) {
        throw PosixError(errno, shownTarget.string(), "Create the temporary file");
    }
    try {
        writeAllToDescriptor(descriptor.get(), bytes, shownTarget.string(), "Write the file");
        if (::fsync(descriptor.get()) != 0) {
            throw PosixError(errno, shownTarget.string(), "Synchronize the file");
        }
        descriptor.close(shownTarget.string(), "Close the file");
        if (::renameat(folder, temporaryName.c_str(), folder, targetName.c_str()) != 0) {
            throw PosixError(errno, shownTarget.string(), "Replace the file");
        }
    } catch (...) {
        descriptor.reset();
        ::unlinkat(folder, temporaryName.c_str(), 0);
        throw;
    }
}

// A name of its own for every write, so that concurrent writers of the same
// document never share a temporary file.
std::string temporaryFileName() {
    return ".mirvak-" + Uuid::random().text() + ".tmp";
}

} // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    const std::filesystem::path folder = parentFolder(target);
    const std::filesystem::path temporary = folder / temporaryFileName();
    replaceAtomically(AT_FDCWD, temporary, target, target, bytes, mode);
    synchronizeFolder(folder);
}

void writeFileAtomicallyAt(int folder, const std::filesystem::path& name, const std::filesystem::path& shownTarget,
                           std::string_view bytes, mode_t mode) {
    if (name.empty() || name.has_parent_path() || name == "." || name == "..") {
        throw PosixError(EINVAL, shownTarget.string(), "Replace the file");
    }
    const std::string temporary = temporaryFileName();
    replaceAtomically(folder, temporary, name, shownTarget, bytes, mode);
    if (::fsync(folder) != 0) {
        throw PosixError(errno, parentFolder(shownTarget).string(), "Synchronize the folder");
    }
}

void publishExclusively(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string_view operation) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    const int code = errno;
    if (code != EINVAL && code != ENOSYS) {
        throw PosixError(code, to.string(), std::string(operation));
    }
    // The file system cannot rename exclusively. A hard link never replaces
    // an existing entry either, so a regular file can still be published
    // safely; anything else cannot be and is refused rather than renamed
    // with a plain rename.
    struct stat status {};
    if (::lstat(from.c_str(), &status) != 0) {
        throw PosixError(errno, from.string(), std::string(operation));
    }
    if (!S_ISREG(status.st_mode)) {
        throw PosixError(code, to.string(), std::string(operation));
    }
    detail::publishFileByLink(from, to, operation);
}

namespace detail {

void publishFileByLink(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string_view operation) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        throw PosixError(errno, to.string(), std::string(operation));
    }
    if (::unlink(from.c_str()) != 0) {
        const int unlinkCode = errno;
        // Take back the new name so that the item is not left under both.
        ::unlink(to.c_str());
        throw PosixError(unlinkCode, from.string(), std::string(operation));
    }
}

} // namespace detail

} // namespace mirvak
