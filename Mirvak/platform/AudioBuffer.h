#pragma once

#include <cstdint>
#include <vector>

namespace mirvak {

// A run of PCM audio as a capture delivers it: 32-bit float samples,
// channels interleaved, stamped with the host uptime (seconds) of its first
// frame.
struct AudioBuffer {
    double presentationTime = 0;
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    std::int64_t frameCount() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
    double duration() const {
        return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0;
    }
};

} // namespace mirvak
