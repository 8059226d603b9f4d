#pragma once

#include <filesystem>
#include <vector>

namespace mirvak {

// The meeting notes export: what is offered and checked before a notes file
// (and every other export to a place the user chose) is written.
class MeetingNotesExport {
public:
    MeetingNotesExport() = delete;

    // Refuses a destination that could overwrite the library's recordings,
    // documents or working files; reads the file system, writes nothing.
    // Throws `CatalogError::invalid`, in this order of tests:
    // - "Choose a local file for the export." when the destination or the
    //   root is not an absolute local path;
    // - "Choose an export location outside Mirvak’s archive so saved
    //   recordings and notes stay unchanged." when the destination lies
    //   inside the root, by its path or with symbolic links resolved;
    // - "Choose an export location outside Mirvak’s archive." when the
    //   destination or one of its folders is the root by file identity
    //   (device and inode: another mount or spelling of the same folder);
    // - "Choose another export file. This location contains Mirvak’s
    //   working data." when it is one of `protectedFiles` by path, resolved
    //   path or file identity (a hard link included).
    // Paths are compared component by component, so a folder beside the
    // library whose name merely begins with the library's name is fine.
    static void validateDestination(const std::filesystem::path& destination, const std::filesystem::path& root,
                                    const std::vector<std::filesystem::path>& protectedFiles);
};

} // namespace mirvak
