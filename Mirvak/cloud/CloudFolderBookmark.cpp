/*
 * Records a folder as its real path with device and inode numbers, and later tells whether that
 * path still leads to the same folder. `make` writes the JSON that `resolve` reads back, and
 * neither keeps any state.
 */
#include "Mirvak/cloud/CloudFolderBookmark.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

std::string CloudFolderBookmark::make(const fs::path& folder) {
    // With a null buffer `realpath` allocates the result itself, so it must be given back with
    // `free`.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) {
        throw PosixError(errno, folder.string(), "Resolve the synced folder");
    }
    struct stat status {};
    if (::stat(real.get(), &status) != 0) {
        throw PosixError(errno, real.get(), "Read the synced folder");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw PosixError(ENOTDIR, real.get(), "Read the synced folder");
    }
    // A plain nlohmann object keeps its keys sorted, which keeps the bytes the same from run to
    // run.
    nlohmann::json bookmark = nlohmann::json::object();
    bookmark["device"] = static_cast<std::uint64_t>(status.st_dev);
    bookmark["inode"] = static_cast<std::uint64_t>(status.st_ino);
    bookmark["path"] = std::string(real.get());
    return json::compact(bookmark, json::SlashStyle::unescaped);
}

CloudFolderBookmark::Resolved CloudFolderBookmark::resolve(std::string_view bytes) {
    try {
        const nlohmann::json bookmark = json::parse(bytes);
        json::expectObject(bookmark);
        const auto device = json::required<std::uint64_t>(bookmark, "device");
        const auto inode = json::required<std::uint64_t>(bookmark, "inode");
        fs::path folder = json::required<std::string>(bookmark, "path");
        struct stat status {};
        // A relative path is refused before `stat`, since it would depend on the working
        // directory. Any failure of `stat` also counts as stale, but the recorded path is still
        // returned.
        const bool same = folder.is_absolute() && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
                          static_cast<std::uint64_t>(status.st_dev) == device &&
                          static_cast<std::uint64_t>(status.st_ino) == inode;
        return {std::move(folder), !same};
    } catch (const json::DecodingError&) {
        return {{}, true};
    }
}

} // namespace mirvak
