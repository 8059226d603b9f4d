#pragma once

#include "Mirvak/media/MediaSample.h"

#include <cstddef>
#include <vector>

namespace mirvak::test {

// The amplitude of the sinusoid of `frequency` Hz in one channel of
// interleaved samples (Goertzel's single-bin transform): about the tone's
// peak amplitude for a pure tone, near 0 when the tone is absent.
double toneAmplitude(const std::vector<float>& interleaved, int channels, std::size_t channel, int sampleRate,
                     double frequency);

// The float samples of an interleaved float32 audio sample.
std::vector<float> floatSamples(const MediaSample& sample);

// Root mean square of all samples.
double rootMeanSquare(const std::vector<float>& samples);

} // namespace mirvak::test
