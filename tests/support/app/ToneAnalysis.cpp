/*
 * Turns raw sample bytes into floats and measures their level, either at one frequency in one
 * channel or over all samples together.
 */
#include "tests/support/app/ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace mirvak::test {

double toneAmplitude(const std::vector<float>& interleaved, int channels, std::size_t channel, int sampleRate,
                     double frequency) {
    // Counts whole frames only: 7 samples in 2 channels give 3.
    std::size_t count = interleaved.size() / static_cast<std::size_t>(channels);
    if (count == 0) {
        return 0;
    }
    double omega = 2 * std::numbers::pi * frequency / sampleRate;
    double coefficient = 2 * std::cos(omega);
    double previous = 0;
    double beforePrevious = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double current = interleaved[i * static_cast<std::size_t>(channels) + channel] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Squared magnitude of the bin from the last two states; rounding can leave it just below
    // zero, where the root would be NaN.
    double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // Over whole periods, a tone of amplitude 0.5 in 480 frames has magnitude 120, and 2 * 120 /
    // 480 gives 0.5.
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

std::vector<float> floatSamples(const MediaSample& sample) {
    auto bytes = sample.data();
    // Trailing bytes too few for a float are dropped.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

double rootMeanSquare(const std::vector<float>& samples) {
    if (samples.empty()) {
        return 0;
    }
    double sum = 0;
    for (float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace mirvak::test
