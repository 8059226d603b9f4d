#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvak {

// Where the processing tools and runtimes are expected when the user has
// chosen nothing else: the one place that names them, so the settings, the
// job queue and the coordinator compare against the same values.
//
// Tools the user installs (whisper-cli, llama-cli) are looked up on PATH
// each time they are asked for and fall back to their bare names, which a
// later check then reports as not executable; ffmpeg is Debian's.
struct ProcessingToolDefaults {
    static constexpr std::string_view whisperName = "whisper-cli";
    static constexpr std::string_view summaryToolName = "llama-cli";
    static constexpr std::string_view ffmpeg = "/usr/bin/ffmpeg";

    static std::string whisperPath();
    static std::string ffmpegPath() { return std::string(ffmpeg); }
    static std::string summaryExecutablePath();

    // $XDG_DATA_HOME/Mirvak/Parakeet and …/Nemotron, read from the
    // environment on each call.
    static std::filesystem::path parakeetFolder();
    static std::filesystem::path nemotronFolder();

    // The first executable regular file `name` in a folder of PATH (empty
    // and relative entries skipped), or `name` itself when there is none.
    static std::string onPath(std::string_view name);
};

} // namespace mirvak
