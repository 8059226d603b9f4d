#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvak::test {

// The whole file as bytes; empty when it cannot be opened.
std::string readFile(const std::filesystem::path& path);

// Replaces the file with `bytes`, creating missing parent folders; throws
// when the bytes could not be written, so a fixture never half-exists.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace mirvak::test
