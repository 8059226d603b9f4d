#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/platform/Cancellation.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Uuid.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace {

int knownErrno(int code) {
    return code > 0 ? code : EIO;
}

// Removes the temporary file on every way out once it exists. After the
// final rename the name is gone and the removal does nothing; a failure to
// remove is not worth more than the error already on its way.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFileGuard() { ::unlink(path_.c_str()); }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

private:
    std::filesystem::path path_;
};

// The content must be on the device before it replaces a file the user
// already had; otherwise a crash right after the rename could leave an
// empty file where their earlier export was.
// A failure names `shownAs`, the file the user chose, rather than the
// hidden temporary one they never saw.
void synchronizeFile(const std::filesystem::path& path, const std::filesystem::path& shownAs) {
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (descriptor.get() < 0) {
        throw PosixError(knownErrno(errno), shownAs.string(), "Open the export");
    }
    if (::fsync(descriptor.get()) != 0) {
        throw PosixError(knownErrno(errno), shownAs.string(), "Synchronize the export");
    }
}

// The process's umask, read without changing it (umask(2) can only be
// read by setting it, which would race with files other threads create).
mode_t currentUmask() {
    FILE* status = ::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return 022;
    }
    char line[256];
    unsigned int mask = 022;
    while (::fgets(line, sizeof line, status) != nullptr) {
        if (::sscanf(line, "Umask: %o", &mask) == 1) {
            break;
        }
    }
    ::fclose(status);
    return static_cast<mode_t>(mask & 0777);
}

// The export is written while only its owner can read it; once whole it
// takes the mode the user's other files get (the umask's), or the mode of
// the file it replaces, so replacing an export never changes who may read it.
void publishMode(const std::filesystem::path& temporary, const std::filesystem::path& shownAs,
                 const std::optional<ExportFileIdentity>& replaced) {
    const mode_t mode = replaced && S_ISREG(replaced->mode) ? static_cast<mode_t>(replaced->mode & 07777)
                                                            : static_cast<mode_t>(0666 & ~currentUmask());
    FileDescriptor descriptor(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (descriptor.get() < 0 || ::fchmod(descriptor.get(), mode) != 0) {
        throw PosixError(knownErrno(errno), shownAs.string(), "Set the export's permissions");
    }
}

void replace(const std::filesystem::path& destination, const ExportValidation& validate,
             const std::function<void(const std::filesystem::path&)>& fill, const std::stop_token& stop) {
    checkCancellation(stop);
    if (validate) {
        validate();
    }
    const std::optional<ExportFileIdentity> before = exportFileIdentity(destination);

    std::filesystem::path folder = destination.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const std::filesystem::path temporary = folder / (".mirvak-export-" + Uuid::random().text() + ".tmp");
    {
        const FileDescriptor created(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!created) {
            // Named after the file chosen: the temporary one is hidden and
            // the user never saw its name.
            throw PosixError(knownErrno(errno), destination.string(), "Create the export file");
        }
    }
    TemporaryFileGuard guard(temporary);

    try {
        fill(temporary);
    } catch (const PosixError& error) {
        if (error.path() != temporary.string()) {
            throw;
        }
        throw PosixError(error.code(), destination.string(), "Write the export");
    }
    synchronizeFile(temporary, destination);

    checkCancellation(stop);
    if (validate) {
        validate();
    }
    const std::optional<ExportFileIdentity> after = exportFileIdentity(destination);
    if (before != after) {
        throw CatalogError::invalid(exportDestinationChangedMessage);
    }
    checkCancellation(stop);
    publishMode(temporary, destination, before);

    if (before) {
        if (::rename(temporary.c_str(), destination.c_str()) != 0) {
            throw PosixError(knownErrno(errno), destination.string(), "Replace the export");
        }
    } else {
        publishExclusively(temporary, destination, "Save the export");
    }
    // The rename is done; a folder that cannot be synchronised does not
    // undo it, so this is best effort.
    try {
        synchronizeFolder(folder);
    } catch (const PosixError&) {
    }
}

} // namespace

std::optional<ExportFileIdentity> exportFileIdentity(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw PosixError(knownErrno(errno), path.string(), "Read the export destination");
    }
    ExportFileIdentity identity;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.mode = static_cast<std::uint16_t>(status.st_mode);
    identity.size = static_cast<std::int64_t>(status.st_size);
    identity.modificationTime = {static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                 static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
    identity.statusChangeTime = {static_cast<std::int64_t>(status.st_ctim.tv_sec),
                                 static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
    return identity;
}

void replaceExportFile(const std::filesystem::path& destination, const ExportValidation& validate,
                       std::string_view data, std::stop_token stop) {
    replace(
        destination, validate,
        [data, &destination](const std::filesystem::path& temporary) {
            // The file was just created empty by this call; O_NOFOLLOW keeps
            // a link swapped in under its name from redirecting the bytes.
            FileDescriptor descriptor(::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
            if (descriptor.get() < 0) {
                throw PosixError(knownErrno(errno), destination.string(), "Open the export file");
            }
            writeAllToDescriptor(descriptor.get(), data, destination.string(), "Write the export");
        },
        stop);
}

void replaceExportFile(const std::filesystem::path& destination, const ExportValidation& validate,
                       const ExportWriter& write, std::stop_token stop) {
    replace(destination, validate, write, stop);
}

} // namespace mirvak
