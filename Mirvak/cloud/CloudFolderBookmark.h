#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvak {

// The stored handle of the synced folder the user chose: the compact JSON
// {"device":…,"inode":…,"path":…} of the folder's real path. The queue
// compares these bytes as they stand, so one folder always gives the same
// bytes while it is the same folder.
struct CloudFolderBookmark {
    // The bookmark of `folder`, links resolved. Throws `PosixError` when the
    // folder cannot be resolved or read, ENOTDIR when it is no folder.
    static std::string make(const std::filesystem::path& folder);

    struct Resolved {
        std::filesystem::path folder;
        // The path no longer names a folder with the recorded device and
        // inode (gone, replaced, or bytes that are no bookmark at all): the
        // user must choose the folder again.
        bool stale = true;
    };
    static Resolved resolve(std::string_view bytes);
};

} // namespace mirvak
