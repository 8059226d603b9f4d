/*
 * Estimates the pitch and level of a sample stream frame by frame, by comparing a window with
 * copies of itself shifted by growing lags and taking the lag of the first clear match as the
 * period. `append` buffers samples until whole frames are available, while `estimate` looks at a
 * single frame and leaves the stream alone. Both use analyzeFrame, which overwrites the shared
 * scratch buffers, so calls on one tracker must not run at the same time.
 */
#include "MirvakCore/analytics/PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

std::int64_t rounded(double value) { return static_cast<std::int64_t>(std::llround(value)); }

// Four independent partial sums: the compiler keeps them in one vector
// register without the reassociation that only -ffast-math would allow.
float dot(const float* a, const float* b, std::int64_t n) {
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    // Takes the up to three products left after the blocks of four.
    for (; i < n; ++i) {
        s0 += a[i] * b[i];
    }
    return (s0 + s1) + (s2 + s3);
}

} // namespace

// The highest frequency sets the shortest lag and the lowest the longest: at 16000 Hz, 50 to 400
// Hz means lags 40 to 320. The hop is at least 1 so that the loop in `append` advances.
PitchTracker::PitchTracker(double sampleRate, double windowSeconds, double hopSeconds, double minimumF0,
                           double maximumF0)
    : sampleRate_(sampleRate), window_(std::max<std::int64_t>(16, rounded(sampleRate * windowSeconds))),
      hop_(std::max<std::int64_t>(1, rounded(sampleRate * hopSeconds))), minimumF0_(minimumF0),
      maximumF0_(maximumF0),
      minimumLag_(std::max<std::int64_t>(2, static_cast<std::int64_t>(std::floor(sampleRate / maximumF0)))),
      maximumLag_(static_cast<std::int64_t>(std::ceil(sampleRate / minimumF0))) {
    // Indexed directly by lag from 0 to the maximum, hence one extra element.
    difference_.resize(static_cast<std::size_t>(maximumLag_ + 1));
    normalized_.resize(static_cast<std::size_t>(maximumLag_ + 1));
}

std::vector<AcousticFrame> PitchTracker::append(const float* samples, std::size_t count) {
    pending_.insert(pending_.end(), samples, samples + count);
    std::vector<AcousticFrame> frames;
    const auto available = static_cast<std::int64_t>(pending_.size());
    const std::int64_t length = frameLength();
    if (available < length) {
        return frames;
    }
    std::int64_t position = 0;
    for (; position + length <= available; position += hop_) {
        // The time is the middle of the window, counted from the start of the stream: with a
        // window of 400 at 16000 Hz, a frame at sample 160 gets (200 + 160) / 16000 = 0.0225 s.
        const double time = (static_cast<double>(window_) / 2 + static_cast<double>(consumed_ + position)) / sampleRate_;
        frames.push_back(analyzeFrame(pending_.data() + position, time));
    }
    // Samples from the next frame's start onwards stay buffered, since frames overlap when the hop
    // is shorter than a frame.
    pending_.erase(pending_.begin(), pending_.begin() + position);
    consumed_ += position;
    return frames;
}

std::optional<float> PitchTracker::estimate(const std::vector<float>& samples) const {
    if (static_cast<std::int64_t>(samples.size()) < frameLength()) {
        return std::nullopt;
    }
    return analyzeFrame(samples.data(), 0).f0;
}

// Reads window_ + maximumLag_ samples from `x`, so the caller must provide that many.
AcousticFrame PitchTracker::analyzeFrame(const float* x, double time) const {
    const std::int64_t W = window_;
    const std::int64_t L = maximumLag_;
    const float energy = dot(x, x, W);
    const float rms = std::sqrt(energy / static_cast<float>(W));
    // Non-finite samples or an overflowing sum end here with level 0, so no NaN reaches the frame.
    if (!std::isfinite(rms)) {
        return {time, std::nullopt, 0};
    }
    if (rms < silenceRMS) {
        return {time, std::nullopt, rms};
    }
    float* d = difference_.data();
    float* c = normalized_.data();
    d[0] = 0;
    c[0] = 1;
    float shifted = energy;
    float running = 0;
    for (std::int64_t tau = 1; tau <= L; ++tau) {
        // Updates the energy of the shifted window by adding the sample that enters and dropping
        // the one that leaves.
        shifted = shifted + x[W + tau - 1] * x[W + tau - 1] - x[tau - 1] * x[tau - 1];
        const float r = dot(x, x + tau, W);
        // The sum of squared differences, expanded so that each lag needs only one dot product.
        float value = energy + shifted - 2 * r;
        // Rounding can push the value slightly below zero; the negated test also catches NaN.
        if (!(value >= 0)) {
            value = 0;
        }
        d[tau] = value;
        running += value;
        // Divides by the mean difference up to this lag: differences 4 and 2 give 2 * 2 / 6 = 0.67
        // at lag 2.
        c[tau] = running > 0 ? value * static_cast<float>(tau) / running : 1.0f;
    }
    if (L < minimumLag_) {
        return {time, std::nullopt, rms};
    }
    // Takes the first dip below the threshold, not the deepest, because multiples of the period
    // dip as well and would give too low a pitch.
    std::int64_t tau = minimumLag_;
    while (tau <= L && !(c[tau] < threshold)) {
        ++tau;
    }
    if (tau > L) {
        return {time, std::nullopt, rms};
    }
    while (tau + 1 <= L && c[tau + 1] < c[tau]) {
        ++tau;
    }
    float period = static_cast<float>(tau);
    // Refines the lag with a parabola through three points: values 0.2, 0.1 and 0.14 around lag
    // 100 shift it by 0.06 * 0.5 / 0.14, to about 100.21. At the longest lag there is no right
    // neighbour, so the whole lag stays.
    if (tau >= 2 && tau < L) {
        const float den = c[tau - 1] - 2 * c[tau] + c[tau + 1];
        if (den > 0) {
            period = static_cast<float>(tau) + (c[tau - 1] - c[tau + 1]) * 0.5f / den;
        }
    }
    const float f0 = static_cast<float>(sampleRate_) / period;
    // Allows 5 % beyond the limits, so 50 to 400 Hz accepts 47.5 to 420.
    if (!std::isfinite(f0) || static_cast<double>(f0) < 0.95 * minimumF0_ ||
        static_cast<double>(f0) > 1.05 * maximumF0_) {
        return {time, std::nullopt, rms};
    }
    return {time, f0, rms};
}

} // namespace mirvak
