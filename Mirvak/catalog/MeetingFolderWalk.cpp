#include "Mirvak/catalog/MeetingFolderWalk.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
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

// Whether `path` is absolute and already standardised: no empty, "." or
// ".." component and no trailing separator. Such a path is its own
// standardised form and its components are the text between separators.
bool isPlainAbsolute(std::string_view path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    if (path.size() == 1) {
        return true;
    }
    std::size_t begin = 1;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view component = path.substr(begin, end - begin);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        begin = end + 1;
    }
    return true;
}

} // namespace

MeetingFolderWalk::MeetingFolderWalk(fs::path root, Messages messages)
    : root_(std::move(root)), messages_(messages) {
    if (root_.is_absolute()) {
        const std::string base = standardizedPath(root_).string();
        if (isPlainAbsolute(base)) {
            plainRootPrefix_ = base == "/" ? base : base + "/";
        }
    }
}

std::optional<MeetingFolderWalk::Reached> MeetingFolderWalk::walkPlain(const fs::path& folder,
                                                                       const std::function<void()>& checkCancellation) {
    const std::string& path = folder.native();
    if (plainRootPrefix_.empty() || path.size() <= plainRootPrefix_.size() ||
        path.compare(0, plainRootPrefix_.size(), plainRootPrefix_) != 0 || !isPlainAbsolute(path)) {
        return std::nullopt;
    }
    const std::size_t firstEnd = std::min(path.find('/', plainRootPrefix_.size()), path.size());
    if (std::string_view(path).substr(plainRootPrefix_.size(), firstEnd - plainRootPrefix_.size()) == ".trash") {
        throw CatalogError::invalid(messages_.outsideOrTrashed);
    }
    checkCancellation();
    if (steps_.empty()) {
        const fs::path base = standardizedPath(root_);
        steps_.push_back({std::string(), openRealFolder(AT_FDCWD, base.c_str(), base, messages_.linkedFolders)});
    }
    std::size_t depth = 1; // steps_[0] is the root
    for (std::size_t begin = plainRootPrefix_.size(); begin < path.size();) {
        checkCancellation();
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view name = std::string_view(path).substr(begin, end - begin);
        begin = end + 1;
        if (depth < steps_.size() && steps_[depth].name == name) {
            ++depth; // the last walk went through this folder
            continue;
        }
        steps_.resize(depth);
        const std::string step(name);
        FileDescriptor opened = openRealFolder(steps_.back().descriptor.get(), step.c_str(),
                                               fs::path(path.substr(0, end)), messages_.linkedFolders);
        steps_.push_back({step, std::move(opened)});
        ++depth;
    }
    steps_.resize(depth);
    return Reached{folder, steps_.back().descriptor.get()};
}

MeetingFolderWalk::Reached MeetingFolderWalk::walk(const fs::path& folder,
                                                   const std::function<void()>& checkCancellation) {
    // The rows of a library hold standardised folders below a
    // standardised root: their checks need no path arithmetic.
    if (std::optional<Reached> reached = walkPlain(folder, checkCancellation)) {
        return std::move(*reached);
    }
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
