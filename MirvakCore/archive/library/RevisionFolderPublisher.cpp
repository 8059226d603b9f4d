/*
 * Publishes a revision folder by filling a hidden sibling and renaming it into place. The open
 * descriptor serves the check and the creation of the staging folder, while the later steps go by
 * path. Files written inside through writeNewFile are synchronised one by one, then the folder
 * that holds them, then its parent after the rename.
 */
#include "MirvakCore/archive/library/RevisionFolderPublisher.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Uuid.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

// Copies only the pointers in `texts`, so the strings must outlive the publisher; literals do.
RevisionFolderPublisher::RevisionFolderPublisher(int revisions, fs::path folder, Texts texts)
    : revisions_(revisions), folder_(std::move(folder)), texts_(texts) {}

void RevisionFolderPublisher::publish(const std::string& id, const Write& write, const PublishStep& step) const {
    const fs::path revision = folder_ / id;
    struct stat status {};
    // Without following links, even a dangling link at this name counts as an existing revision.
    if (::fstatat(revisions_, id.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        throw CatalogError::invalid(texts_.alreadyExists);
    }
    // Only ENOENT proves that the name is free; any other error leaves the question open and stops
    // the publication.
    if (errno != ENOENT) {
        throw PosixError(errno, revision.string(), texts_.check);
    }
    const std::string stagingName = ".staging-" + Uuid::random().text();
    const fs::path staging = folder_ / stagingName;
    if (::mkdirat(revisions_, stagingName.c_str(), 0755) != 0) {
        throw PosixError(errno, staging.string(), texts_.createStaging);
    }
    // Whatever happens from here on, the staging folder goes; after the
    // rename it no longer exists and there is nothing to remove.
    struct RemoveStaging {
        const fs::path& path;
        ~RemoveStaging() {
            // The error code overload keeps a failed removal from throwing out of a destructor,
            // which would end the program while another exception is unwinding.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeStaging{staging};

    write(staging);
    // Must come before the rename, so that a crash cannot leave the final name on a folder whose
    // entries were not yet stored.
    synchronizeFolder(staging);
    // A supplied step replaces the rename entirely, including its refusal to overwrite.
    if (step) {
        step(staging, revision);
    } else {
        publishExclusively(staging, revision, texts_.publish);
    }
    // Makes the new name itself durable. The revision is already visible here, so an error from
    // this call does not take it back.
    synchronizeFolder(folder_);
}

void RevisionFolderPublisher::writeNewFile(const fs::path& path, std::string_view bytes, const std::string& operation) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file) {
        throw PosixError(errno, path.string(), operation);
    }
    writeAllToDescriptor(file.get(), bytes, path.string(), operation);
    if (::fsync(file.get()) != 0) {
        throw PosixError(errno, path.string(), operation);
    }
    // Closed explicitly so that a failure to close can be reported under `operation`, which a
    // destructor could not do.
    file.close(path.string(), operation);
}

} // namespace mirvak
