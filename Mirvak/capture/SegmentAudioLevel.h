#pragma once

#include "Mirvak/media/MediaSample.h"

#include <optional>

namespace mirvak {

// The loudness of one audio sample for a source's health figures: the
// root mean square of the first samples of its data, from 0 to 1.
struct SegmentAudioLevel {
    // The level of a ready, packed linear-PCM sample of 32-bit float or
    // 16-bit signed integer samples (either byte order, interleaved or
    // not), measured over at most its first 8,192 bytes with all channels
    // counted together and capped at 1.0; nothing for any other sample, or
    // when a value in that window is not finite. Keeps no state.
    static std::optional<double> measure(const MediaSample& sample);

    // Bytes looked at, however long the sample is.
    static constexpr std::size_t windowBytes = 8192;
};

} // namespace mirvak
