#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvak {

// Turns screen pictures into what the H.264 encoder takes: 8-bit 4:2:0
// YUV, BT.709 limited range (the colours every segment's video track is
// tagged with), from full-range 32-bit BGRx pixels.
//
// The fourth byte of each pixel is never read, so a picture straight from
// the X server (whose depth-24 windows leave it undefined) converts as it
// stands; a translucent window's premultiplied colours come out as if it
// were shown on black.
//
// One pass over the picture: every luma sample from its pixel, every
// chroma sample from the mean of its 2 × 2 pixels (a picture of odd width
// or height repeats its last column or row), in fixed point, equal to the
// exact result within one step. Rows go sixteen pixels at a time in 256-bit
// integer arithmetic where the processor has it (AVX2), else eight at a
// time in single precision; either is several times quicker than the
// general scaler for this one case.
class VideoFrameConverter {
public:
    struct Planes {
        std::uint8_t* y = nullptr;
        std::uint8_t* u = nullptr;
        std::uint8_t* v = nullptr;
        int yStride = 0;
        int uStride = 0;
        int vStride = 0;
    };

    // Which arithmetic converts: the quickest this processor has, or the
    // one every processor has (so that tests can compare the two).
    enum class Path {
        best,
        portable,
    };

    // Converts `width` × `height` pixels, rows `stride` bytes apart, into
    // planes of the same size (chroma planes (width + 1) / 2 ×
    // (height + 1) / 2). Width and height must be positive.
    static void bgrxToYuv420(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                             const Planes& planes, Path path = Path::best);
};

} // namespace mirvak
