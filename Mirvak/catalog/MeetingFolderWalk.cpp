#include "Mirvak/catalog/MeetingFolderWalk.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Opens the folder `name` below `parent` (AT_FDCWD for a path) without
// following a final link. A failure is told apart as lstat tells it: an
// item that is there but no folder (a link included) is refused in the
// caller's words; otherwise the error of looking at it, naming `shown`.
FileDescriptor openRealFolder(int parent, const char* name, const fs::path& shown, const char* linkedFolders) {
    FileDescriptor opened(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened) {
        return opened;
    }
    const int openError = errno;
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        throw PosixError(errno, shown.string(), "Read the folder");
    }
    if (!S_ISDIR(status.st_mode)) { // a symbolic link is not S_ISDIR without following it
        throw CatalogError::invalid(linkedFolders);
    }
    throw PosixError(openError, shown.string(), "Read the folder");
}

} // namespace

MeetingFolderWalk::MeetingFolderWalk(fs::path root, Messages messages)
    : root_(std::move(root)), messages_(messages) {}

MeetingFolderWalk::Reached MeetingFolderWalk::walk(const fs::path& folder,
                                                   const std::function<void()>& checkCancellation) {
    if (!root_.is_absolute() || !folder.is_absolute()) {
        throw CatalogError::invalid(messages_.notInLiveArchive);
    }
    for (const fs::path& component : folder) {
        if (component == "." || component == "..") {
            throw CatalogError::invalid(messages_.notInLiveArchive);
        }
    }
    const fs::path base = standardizedPath(root_);
    const fs::path meeting = standardizedPath(folder);
    if (!CatalogService::isInLiveArchive(meeting, base)) {
        throw CatalogError::invalid(messages_.outsideOrTrashed);
    }

    // From the library root down to the meeting folder, no step may be a
    // link: one could lead anywhere on the disk, the Trash included.
    fs::path current = base;
    checkCancellation();
    if (steps_.empty()) {
        steps_.push_back({std::string(), openRealFolder(AT_FDCWD, base.c_str(), base, messages_.linkedFolders)});
    }
    std::size_t depth = 1; // steps_[0] is the root
    for (auto component = std::next(meeting.begin(), std::distance(base.begin(), base.end()));
         component != meeting.end(); ++component) {
        checkCancellation();
        current /= *component;
        const std::string name = component->string();
        if (depth < steps_.size() && steps_[depth].name == name) {
            ++depth; // the last walk went through this folder
            continue;
        }
        // A fresh branch: what the last walk held below here is of no use.
        steps_.resize(depth);
        FileDescriptor opened = openRealFolder(steps_.back().descriptor.get(), name.c_str(), current,
                                               messages_.linkedFolders);
        steps_.push_back({name, std::move(opened)});
        ++depth;
    }
    steps_.resize(depth);
    return {std::move(current), steps_.back().descriptor.get()};
}

} // namespace mirvak
