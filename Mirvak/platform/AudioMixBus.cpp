/*
 * Sums writers' frames in a ring indexed by absolute position modulo capacity; taking a frame
 * zeroes its slot, so the position one capacity later starts from silence.
 */
#include "Mirvak/platform/AudioMixBus.h"

#include <algorithm>

namespace mirvak {

AudioMixBus::AudioMixBus(int channels, std::int64_t startPosition, std::int64_t capacityFrames)
    : channels_(channels),
      capacity_(capacityFrames),
      readPosition_(startPosition),
      ring_(static_cast<std::size_t>(capacityFrames) * static_cast<std::size_t>(channels), 0.0f) {}

std::int64_t AudioMixBus::add(std::int64_t position, const float* samples, std::int64_t frames) {
    std::lock_guard lock(mutex_);
    // With the read position at 1000, 480 frames for position 900 lose their first 100; a block
    // wholly in the past loses all 480.
    std::int64_t late = std::clamp<std::int64_t>(readPosition_ - position, 0, frames);
    std::int64_t first = position + late;
    // Frames past this end would wrap onto slots still holding unread positions; they are cut
    // without counting in the result.
    std::int64_t end = std::min(position + frames, readPosition_ + capacity_);
    for (std::int64_t p = first; p < end; ++p) {
        float* slot = &ring_[static_cast<std::size_t>(p % capacity_) * static_cast<std::size_t>(channels_)];
        const float* from = samples + static_cast<std::size_t>(p - position) * static_cast<std::size_t>(channels_);
        for (int channel = 0; channel < channels_; ++channel) {
            slot[channel] += from[channel];
        }
    }
    return late;
}

std::vector<float> AudioMixBus::take(std::int64_t frames) {
    std::lock_guard lock(mutex_);
    std::vector<float> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_));
    for (std::int64_t i = 0; i < frames; ++i) {
        std::int64_t p = readPosition_ + i;
        float* slot = &ring_[static_cast<std::size_t>(p % capacity_) * static_cast<std::size_t>(channels_)];
        for (int channel = 0; channel < channels_; ++channel) {
            // Clipped only once summed: 0.8 + 0.7 - 0.6 gives 0.9, where clipping after each add
            // would give 0.4.
            out[static_cast<std::size_t>(i * channels_ + channel)] = std::clamp(slot[channel], -1.0f, 1.0f);
            slot[channel] = 0.0f;
        }
    }
    readPosition_ += frames;
    return out;
}

std::int64_t AudioMixBus::readPosition() const {
    std::lock_guard lock(mutex_);
    return readPosition_;
}

} // namespace mirvak
