#pragma once

#include <filesystem>
#include <vector>

namespace mirvak {

// Reads the first audio stream of a media file (WAV, the capture worker's
// CAF chunks, QuickTime segments, anything FFmpeg decodes) and returns it
// as 16 kHz mono 32-bit float samples, channels averaged. Throws
// `mirvak::Error` when the file cannot be opened, has no audio stream or
// does not decode. A file with an audio stream and no samples gives an
// empty vector.
class AudioConverter {
public:
    static constexpr int sampleRate = 16000;

    static std::vector<float> read(const std::filesystem::path& file);
};

} // namespace mirvak
