/*
 * Reads, writes and lists files for tests, and puts programs in place. `folderContents` takes file
 * bytes from `readFile`, so a file that cannot be opened appears there as empty and raises no
 * error. `writeFile` and `placeExecutable` throw when they fail.
 */
#include "tests/support/FileContents.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mirvak::test {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Without the flush, a failed write of buffered bytes could surface only in the destructor,
    // which reports nothing; the state is therefore checked after it.
    stream.flush();
    if (!stream.good()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = std::filesystem::relative(it->path(), folder).string();
        // The link test comes first because `is_directory` follows links: a link to a folder would
        // otherwise be listed as "/".
        if (it->is_symlink()) {
            contents[name] = "-> " + std::filesystem::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            contents[name] = "/";
        } else {
            contents[name] = readFile(it->path());
        }
    }
    return contents;
}

void placeExecutable(const std::filesystem::path& executable, const std::filesystem::path& target) {
    std::error_code linkError;
    std::filesystem::create_hard_link(executable, target, linkError);
    // Any link error leads to the copy, an already existing target included.
    if (linkError) {
        std::filesystem::copy_file(executable, target, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(target, std::filesystem::status(executable).permissions());
    }
}

} // namespace mirvak::test
