/*
 * Walks from `base` to the wanted folder one component at a time, opening each relative to the
 * descriptor of the one before, so renaming a parent does not change where the next step looks.
 * Assigning to `folder` closes the previous descriptor. An empty `relative` yields `base` itself.
 */
#include "MirvakCore/platform/FolderBelow.h"

#include "MirvakCore/platform/Error.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

std::optional<FileDescriptor> openFolderBelow(const std::filesystem::path& base, const std::filesystem::path& relative,
                                              bool creating, const std::string& operation) {
    FileDescriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        if (errno == ENOENT && !creating) {
            return std::nullopt;
        }
        throw PosixError(errno, base.string(), operation);
    }
    std::filesystem::path shown = base;
    for (const std::filesystem::path& component : relative) {
        // A ".." would climb back out, and "/" comes from an absolute path. A trailing slash gives
        // an empty last component, so "a/b/" is refused too, after "a" and "b" were visited.
        if (component.empty() || component == "." || component == ".." || component == "/") {
            throw PosixError(EINVAL, (shown / component).string(), operation);
        }
        shown /= component;
        // EEXIST is no failure: the entry may be a folder made earlier or by another process, and
        // the open below tells whether it is one.
        if (creating && ::mkdirat(folder.get(), component.c_str(), 0755) != 0 && errno != EEXIST) {
            throw PosixError(errno, shown.string(), operation);
        }
        FileDescriptor next(::openat(folder.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            switch (errno) {
            case ENOENT:
                if (!creating) {
                    return std::nullopt;
                }
                throw PosixError(ENOENT, shown.string(), operation);
            case ELOOP:   // a link
            case ENOTDIR: // not a folder (with O_DIRECTORY a link reports this too)
                throw PosixError(ELOOP, shown.string(), operation);
            default:
                throw PosixError(errno, shown.string(), operation);
            }
        }
        folder = std::move(next);
    }
    return folder;
}

} // namespace mirvak
