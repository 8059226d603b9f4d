#pragma once

#include "Mirvak/media/MediaSample.h"

#include <filesystem>
#include <string>

namespace mirvak::test {

// Writes a BGRA video sample as a PNG file, for a person to look at.
void writePng(const MediaSample& picture, const std::filesystem::path& file);

// Where a test keeps a file for a person to look at after the run:
// `build/test-artifacts/<name>`. Only test programs (which know the build
// folder) include this.
#ifdef MIRVAK_BINARY_DIR
inline std::filesystem::path testArtifact(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(MIRVAK_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    return folder / name;
}
#endif

} // namespace mirvak::test
