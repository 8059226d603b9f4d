#include "Mirvak/platform/AudioSampleClock.h"

#include <algorithm>

namespace mirvak {

AudioSampleClock::AudioSampleClock(int sampleRate) : sampleRate_(sampleRate) {}

double AudioSampleClock::stamp(std::int64_t frames, double firstStart) {
    if (!anchor_) {
        anchor_ = lastEnd_ ? std::max(firstStart, *lastEnd_) : firstStart;
        framesSinceAnchor_ = 0;
    }
    double start = *anchor_ + static_cast<double>(framesSinceAnchor_) / sampleRate_;
    framesSinceAnchor_ += frames;
    lastEnd_ = *anchor_ + static_cast<double>(framesSinceAnchor_) / sampleRate_;
    return start;
}

void AudioSampleClock::reset() {
    anchor_.reset();
}

} // namespace mirvak
