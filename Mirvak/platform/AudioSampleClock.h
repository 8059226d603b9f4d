#pragma once

#include "Mirvak/media/MediaTime.h"

#include <cstdint>
#include <optional>

namespace mirvak {

// Stamps consecutive blocks of audio frames with host uptime.
//
// The time of a block follows from the number of frames delivered before
// it, anchored once to the host clock, never from the moment a callback
// happens to run: callbacks jitter by milliseconds and would make the
// timeline stutter (later stages reject times that do not advance and warn
// about gaps). Times are counted in frames (timescale = sample rate), so a
// block starts exactly where the previous one ended. Latency figures are
// trusted only once, for the anchor: on virtual devices they swing by half
// a second while a stream settles.
class AudioSampleClock {
public:
    explicit AudioSampleClock(std::int32_t sampleRate);

    // The presentation time of the next block of `frames` frames.
    // `firstStart` is the host uptime (seconds) at which the block's first
    // frame was captured as far as the caller can tell (now minus the
    // stream's latency); it is used only while the clock has no anchor.
    MediaTime stamp(std::int64_t frames, double firstStart);

    // Forgets the anchor after the stream lost an unknown number of frames
    // (the source was suspended): the next block anchors afresh, though
    // never before the end of what was already stamped.
    void reset();

    std::int32_t sampleRate() const { return sampleRate_; }
    // Where the last stamped block ended, in frames of the host clock;
    // absent before the first block.
    std::optional<std::int64_t> end() const { return end_; }

private:
    std::int32_t sampleRate_;
    std::optional<std::int64_t> next_; // in frames of the host clock
    std::optional<std::int64_t> end_;
};

} // namespace mirvak
