#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace mirvak {

// One analysis frame: the centre of its window (seconds from the first
// sample given to the tracker), its fundamental frequency when voiced, and
// the RMS of its window (0 when not finite).
struct AcousticFrame {
    double time = 0;
    std::optional<float> f0;
    float rms = 0;

    bool operator==(const AcousticFrame&) const = default;
};

// Fundamental frequency and loudness of a stream of mono float samples, in
// overlapping frames, by a YIN variant: difference function, cumulative
// mean normalisation, absolute threshold, walk to the local minimum and
// parabolic refinement. Fed in chunks of any size; frames are the same as
// for the whole stream at once.
class PitchTracker {
public:
    // Requires sampleRate > 0 and 0 < minimumF0 < maximumF0.
    PitchTracker(double sampleRate, double windowSeconds, double hopSeconds, double minimumF0, double maximumF0);

    double sampleRate() const { return sampleRate_; }
    std::int64_t window() const { return window_; }
    std::int64_t hop() const { return hop_; }
    double minimumF0() const { return minimumF0_; }
    double maximumF0() const { return maximumF0_; }
    std::int64_t minimumLag() const { return minimumLag_; }
    std::int64_t maximumLag() const { return maximumLag_; }
    // Samples that must be pending before a frame is analysed.
    std::int64_t frameLength() const { return window_ + maximumLag_ + 1; }

    float threshold = 0.15f;
    float silenceRMS = 0.0018f;

    // The frames the new samples completed, in time order.
    std::vector<AcousticFrame> append(const float* samples, std::size_t count);
    std::vector<AcousticFrame> append(const std::vector<float>& samples) {
        return append(samples.data(), samples.size());
    }
    // The F0 of the one frame starting at the first sample; none with
    // fewer than `frameLength` samples.
    std::optional<float> estimate(const std::vector<float>& samples) const;

private:
    AcousticFrame analyzeFrame(const float* x, double time) const;

    double sampleRate_;
    std::int64_t window_;
    std::int64_t hop_;
    double minimumF0_;
    double maximumF0_;
    std::int64_t minimumLag_;
    std::int64_t maximumLag_;
    std::vector<float> pending_;
    std::int64_t consumed_ = 0;
    // Scratch of one frame's analysis, kept to spare an allocation per frame.
    mutable std::vector<float> difference_;
    mutable std::vector<float> normalized_;
};

} // namespace mirvak
