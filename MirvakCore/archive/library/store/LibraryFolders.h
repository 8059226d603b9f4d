#pragma once

#include "MirvakCore/platform/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace mirvak {

// The folder operations of the library walk (`Archive::sessions`). The
// system's asks the kernel. A test hands an `Archive` a subclass that fails
// chosen locations the way an unreadable disk or a refused permission
// would: permissions alone cannot make a folder unreadable to the
// superuser, and a damaged disk cannot be had on demand.
//
// Each operation returns 0 on success or the errno value of the failure;
// `location` is the path the item is shown under and is not used to reach
// it. Safe to call from any thread.
class LibraryFolders {
public:
    virtual ~LibraryFolders() = default;

    // Opens the folder `name` below the open folder `parent` for reading,
    // never through a symbolic link (ELOOP or ENOTDIR then).
    virtual int open(int parent, const std::string& name, const std::filesystem::path& location,
                     FileDescriptor& folder) const;

    // The names in an open folder, "." and ".." left out, in no particular
    // order.
    virtual int list(int folder, const std::filesystem::path& location, std::vector<std::string>& names) const;

    // The status of the entry `name` of an open folder; a symbolic link is
    // described itself, not followed.
    virtual int status(int parent, const std::string& name, const std::filesystem::path& location,
                       struct stat& result) const;

    // The kernel's folders; shared, stateless.
    static std::shared_ptr<const LibraryFolders> system();
};

} // namespace mirvak
