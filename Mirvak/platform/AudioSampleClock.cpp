/*
 * Counts frames from one anchor, so blocks follow each other without gaps or overlaps.
 */
#include "Mirvak/platform/AudioSampleClock.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

AudioSampleClock::AudioSampleClock(std::int32_t sampleRate) : sampleRate_(sampleRate) {}

MediaTime AudioSampleClock::stamp(std::int64_t frames, double firstStart) {
    if (!next_) {
        auto anchor = static_cast<std::int64_t>(std::llround(firstStart * sampleRate_));
        // At 48000 Hz with `end_` at 96000, a new anchor of 1.5 s gives 72000, so 96000 is used.
        next_ = end_ ? std::max(anchor, *end_) : anchor;
    }
    MediaTime start = MediaTime::make(*next_, sampleRate_);
    *next_ += frames;
    end_ = *next_;
    return start;
}

void AudioSampleClock::reset() {
    next_.reset();
}

} // namespace mirvak
