#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace mirvak {

// Mixes several audio streams onto one timeline of frame positions (frames
// of the host clock at one sample rate), which a reader takes in order.
// Writers add their frames at the positions they belong to; whatever no
// writer filled is silence. Frames for positions already taken are late and
// dropped, as are frames beyond the bus's capacity ahead of the reader.
// Thread-safe.
class AudioMixBus {
public:
    AudioMixBus(int channels, std::int64_t startPosition, std::int64_t capacityFrames);

    // Adds `frames` interleaved frames for the positions from `position` on.
    // Returns how many of them were dropped as late.
    std::int64_t add(std::int64_t position, const float* samples, std::int64_t frames);

    // The next `frames` frames from the read position on (silence where
    // nothing was added), clipped to [-1, 1]; the read position advances.
    std::vector<float> take(std::int64_t frames);

    std::int64_t readPosition() const;
    int channels() const noexcept { return channels_; }

private:
    const int channels_;
    const std::int64_t capacity_;
    mutable std::mutex mutex_;
    std::int64_t readPosition_;
    // Ring of `capacity_` frames; position p lives at p mod capacity.
    std::vector<float> ring_;
};

} // namespace mirvak
