#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace mirvak {

// Replaces `target` with `bytes` so that a reader sees either the old file
// or the complete new one, never a part:
// 1. a temporary file is created in the target's folder (exclusively, with
//    O_EXCL | O_CLOEXEC | O_NOFOLLOW, `mode` as filtered by the umask),
// 2. the bytes are written and the file is synchronised to storage,
// 3. it is renamed over the target (an existing file is replaced; a
//    symbolic link at the target is replaced itself, never followed),
// 4. the folder is synchronised so that the rename survives a crash.
// The folder must exist. Failures throw `mirvak::PosixError`; the temporary
// file is removed on every failure before the rename, so none is left
// behind. A failure to synchronise the folder after the rename is reported
// too, although the new content is then already in place.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0644);
// The same steps inside the open folder `folder`, for the file `name` (one
// component, no folder part: EINVAL otherwise); the temporary file and the
// rename stay in that folder whatever happens to the path that led to it.
// `shownTarget` names the target in errors. The folder is synchronised
// through `folder`.
void writeFileAtomicallyAt(int folder, const std::filesystem::path& name, const std::filesystem::path& shownTarget,
                           std::string_view bytes, mode_t mode = 0644);

// How long a temporary file of `writeFileAtomically` must have been left
// untouched before a sweep takes it for what a writer killed part way left
// behind. A live writer keeps its temporary file for the moments of one
// write; minutes are far beyond that, even on a slow or busy disk.
inline constexpr std::chrono::minutes abandonedTemporaryAge{10};

// Whether `name` is one `writeFileAtomically` gives its temporary files:
// ".mirvak-<UUID>.tmp", the UUID in its upper-case text form.
bool isAtomicTemporaryName(std::string_view name);

// Removes from the open folder `folder` the temporary files of killed
// writers: regular files (a symbolic link is never followed nor removed)
// with such a name, untouched for longer than `abandonedTemporaryAge`
// before `now`. Nothing else is touched. Never throws: returns the names
// that could not be removed, each with its errno, for the caller to log.
std::vector<std::pair<std::string, int>> removeAbandonedTemporaryFiles(
    int folder, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Moves `from` to `to` only when nothing exists at `to`: a file, a link and
// a folder (an empty one included, which a plain rename would silently
// replace) all make the call fail with `PosixError` code EEXIST, and
// nothing is moved. Uses renameat2 with RENAME_NOREPLACE; where the file
// system does not support that flag, a regular file is published with
// link + unlink instead (link never replaces either), and a folder is
// refused with EINVAL. `operation` names the step in the error's
// description. The caller synchronises the folders where durability
// matters (`synchronizeFolder`).
void publishExclusively(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string_view operation = "Publish the item");

// fsync of a folder, so that renames and new entries in it reach storage.
void synchronizeFolder(const std::filesystem::path& folder);

namespace detail {
// The fallback of `publishExclusively` for a regular file: link `to` to
// `from`, then unlink `from`. Exposed so that tests can run it on file
// systems that do support the exclusive rename.
void publishFileByLink(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string_view operation);
} // namespace detail

} // namespace mirvak
