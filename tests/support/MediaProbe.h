#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// What the ffprobe tool reports about a media file: an outside judge of
// the files our writers produce.
struct MediaProbe {
    struct Stream {
        std::string codecType; // "video", "audio"
        std::string codecName; // "h264", "aac"
        std::string pixelFormat;
        std::optional<int> hasBFrames;
        std::optional<int> width;
        std::optional<int> height;
        std::optional<int> sampleRate;
        std::optional<int> channels;
        std::optional<double> duration;
    };
    std::vector<Stream> streams;
    std::string formatName;
    std::optional<double> duration;

    // Runs ffprobe on the file; fails the calling test's assertion (by
    // throwing) when ffprobe cannot read it.
    static MediaProbe of(const std::filesystem::path& file);
};

// The SHA-256 the sha256sum tool computes for a file.
std::string sha256sum(const std::filesystem::path& file);

} // namespace mirvak::test
