#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// File URLs as documents shared between processes store locations:
// "file://" followed by the absolute path with every byte outside the
// URL path characters percent-encoded (UTF-8 bytes of non-ASCII letters,
// spaces, "%", "?", "#" …), and a final "/" for a folder.
// Throws `mirvak::Error` for a relative path or one holding a NUL byte.
std::string fileUrlText(const std::filesystem::path& path, bool isDirectory);

// The local path a file URL text names, without a final "/". Accepts the
// host "" or "localhost" only; refuses other schemes, queries, fragments,
// bad or NUL escapes and characters that would have to be escaped.
std::optional<std::filesystem::path> pathFromFileUrl(std::string_view text);

} // namespace mirvak
