#pragma once

#include <cstdint>
#include <optional>

namespace mirvak {

// Stamps consecutive blocks of audio frames with host uptime.
//
// The time of a block follows from the number of frames delivered before
// it, anchored once to the host clock, never from the moment a callback
// happens to run: callbacks jitter by milliseconds and would make the
// timeline stutter (later stages reject times that do not advance and warn
// about gaps). Latency figures are only trusted once, for the anchor: on
// virtual devices they swing by half a second while the stream settles.
class AudioSampleClock {
public:
    explicit AudioSampleClock(int sampleRate);

    // The presentation time of the next block of `frames` frames.
    // `firstStart` is the host uptime at which the block's first frame was
    // captured as far as the caller can tell (now minus the stream's
    // latency); it is used only when the clock has no anchor yet.
    double stamp(std::int64_t frames, double firstStart);

    // Forgets the anchor after the stream lost an unknown number of frames
    // (the source was suspended): the next block anchors afresh, though
    // never before the end of what was already stamped.
    void reset();

    int sampleRate() const { return sampleRate_; }

private:
    int sampleRate_;
    std::optional<double> anchor_;
    std::int64_t framesSinceAnchor_ = 0;
    std::optional<double> lastEnd_;
};

} // namespace mirvak
