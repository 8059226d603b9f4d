#pragma once

// What the scripted stand-ins for outside tools (fake-llama-cli,
// fake-llama-server, fake-whisper-cli, live-speech-helper) read: the value
// after a flag of their command line, and whole files.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

// The argument after the first `flag` in `arguments`; empty when the flag
// is missing or last.
inline std::string flagValue(const std::vector<std::string>& arguments, std::string_view flag) {
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        if (arguments[index] == flag) {
            return arguments[index + 1];
        }
    }
    return {};
}

// The bytes of `path`; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

} // namespace fake
