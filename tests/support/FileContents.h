#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace mirvak::test {

// The whole file as bytes; empty when it cannot be opened.
std::string readFile(const std::filesystem::path& path);

// Replaces the file with `bytes`, creating missing parent folders; throws
// when the bytes could not be written, so a fixture never half-exists.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Every entry below `folder` by its relative path, with a file's bytes, a
// link's target (after "-> ") or "/" for a folder: two calls compare equal
// exactly when nothing below changed. Links are listed, never followed.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

// Puts the program `executable` at `target`, as an installed bundle would
// hold it: a hard link where the file system allows one, else a copy that
// keeps its permissions (a temporary folder on a tmpfs refuses links into
// the build tree with "Invalid cross-device link").
void placeExecutable(const std::filesystem::path& executable, const std::filesystem::path& target);

} // namespace mirvak::test
