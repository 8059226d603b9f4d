#include "Mirvak/capture/VideoFrameConverter.h"

#include <cstring>

namespace mirvak {

namespace {

// Fixed point with 16 fractional bits: exact enough that no coefficient is
// off by more than 1/65536, and sums of four pixels stay far inside 32 bits.
constexpr int fractionBits = 16;

constexpr std::int32_t fixed(double value) {
    return static_cast<std::int32_t>(value * (1 << fractionBits) + (value < 0 ? -0.5 : 0.5));
}

// BT.709: Y' = Kr R + Kg G + Kb B, scaled to 16…235 (luma) and 16…240
// around 128 (chroma).
constexpr double kr = 0.2126;
constexpr double kb = 0.0722;
constexpr double kg = 1 - kr - kb;
constexpr double lumaScale = 219.0 / 255;
constexpr double chromaScale = 224.0 / 255;

constexpr std::int32_t yR = fixed(kr * lumaScale);
constexpr std::int32_t yG = fixed(kg * lumaScale);
constexpr std::int32_t yB = fixed(kb * lumaScale);
constexpr std::int32_t uR = fixed(-kr / (2 * (1 - kb)) * chromaScale);
constexpr std::int32_t uG = fixed(-kg / (2 * (1 - kb)) * chromaScale);
constexpr std::int32_t uB = fixed(0.5 * chromaScale);
constexpr std::int32_t vR = fixed(0.5 * chromaScale);
constexpr std::int32_t vG = fixed(-kg / (2 * (1 - kr)) * chromaScale);
constexpr std::int32_t vB = fixed(-kb / (2 * (1 - kr)) * chromaScale);

// Offsets with the rounding half folded in. Chroma is computed from sums
// of four pixels, two more fractional bits.
constexpr std::int32_t yOffset = (16 << fractionBits) + (1 << (fractionBits - 1));
constexpr std::int32_t cOffset = (128 << (fractionBits + 2)) + (1 << (fractionBits + 1));

using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));
using U8x4 = std::uint8_t __attribute__((vector_size(4)));

// The vector path computes in single precision (exact for these sums of
// products of bytes to well below half a step), which every x86-64 and
// ARM64 processor multiplies four or eight at a time.
constexpr float scale = 1.0f / (1 << fractionBits);
constexpr float fyR = yR * scale;
constexpr float fyG = yG * scale;
constexpr float fyB = yB * scale;
constexpr float fuR = uR * scale / 4;
constexpr float fuG = uG * scale / 4;
constexpr float fuB = uB * scale / 4;
constexpr float fvR = vR * scale / 4;
constexpr float fvG = vG * scale / 4;
constexpr float fvB = vB * scale / 4;

struct Channels {
    F32x4 r;
    F32x4 g;
    F32x4 b;
};

// The fourth byte of each pixel is masked away, never read as alpha.
Channels channels(const std::uint8_t* pixels) {
    U32x4 four;
    std::memcpy(&four, pixels, sizeof four);
    return {__builtin_convertvector(reinterpret_cast<I32x4>((four >> 16) & 0xff), F32x4),
            __builtin_convertvector(reinterpret_cast<I32x4>((four >> 8) & 0xff), F32x4),
            __builtin_convertvector(reinterpret_cast<I32x4>(four & 0xff), F32x4)};
}

// Rounds to the nearest step (values are never negative) and stores four bytes.
void storeFour(std::uint8_t* to, F32x4 values) {
    const U8x4 bytes = __builtin_convertvector(__builtin_convertvector(values + 0.5f, I32x4), U8x4);
    std::memcpy(to, &bytes, sizeof bytes);
}

F32x4 luma(const Channels& c) {
    return c.r * fyR + c.g * fyG + c.b * fyB + 16.0f;
}

std::uint8_t lumaOf(const std::uint8_t* pixel) {
    const std::int32_t value = (pixel[2] * yR + pixel[1] * yG + pixel[0] * yB + yOffset) >> fractionBits;
    return static_cast<std::uint8_t>(value);
}

// The chroma of one 2 × 2 block from its channel sums.
void chromaOf(std::int32_t r, std::int32_t g, std::int32_t b, std::uint8_t* u, std::uint8_t* v) {
    *u = static_cast<std::uint8_t>((r * uR + g * uG + b * uB + cOffset) >> (fractionBits + 2));
    *v = static_cast<std::uint8_t>((r * vR + g * vG + b * vB + cOffset) >> (fractionBits + 2));
}

// One pair of rows (the same row twice for the last of an odd height).
__attribute__((target_clones("avx2", "default"))) void convertRows(const std::uint8_t* top, const std::uint8_t* bottom, bool twoRows, int width, std::uint8_t* yTop,
                 std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const Channels a0 = channels(top + x * 4);
        const Channels a1 = channels(top + x * 4 + 16);
        const Channels b0 = channels(bottom + x * 4);
        const Channels b1 = channels(bottom + x * 4 + 16);
        storeFour(yTop + x, luma(a0));
        storeFour(yTop + x + 4, luma(a1));
        if (twoRows) {
            storeFour(yBottom + x, luma(b0));
            storeFour(yBottom + x + 4, luma(b1));
        }
        // Column sums, then neighbouring columns added pairwise.
        const F32x4 r0 = a0.r + b0.r;
        const F32x4 r1 = a1.r + b1.r;
        const F32x4 g0 = a0.g + b0.g;
        const F32x4 g1 = a1.g + b1.g;
        const F32x4 c0 = a0.b + b0.b;
        const F32x4 c1 = a1.b + b1.b;
        const F32x4 r = __builtin_shufflevector(r0, r1, 0, 2, 4, 6) + __builtin_shufflevector(r0, r1, 1, 3, 5, 7);
        const F32x4 g = __builtin_shufflevector(g0, g1, 0, 2, 4, 6) + __builtin_shufflevector(g0, g1, 1, 3, 5, 7);
        const F32x4 b = __builtin_shufflevector(c0, c1, 0, 2, 4, 6) + __builtin_shufflevector(c0, c1, 1, 3, 5, 7);
        storeFour(u + x / 2, r * fuR + g * fuG + b * fuB + 128.0f);
        storeFour(v + x / 2, r * fvR + g * fvG + b * fvB + 128.0f);
    }
    for (; x < width; x += 2) {
        const bool pair = x + 1 < width;
        const std::uint8_t* p[4] = {top + x * 4, top + (pair ? x + 1 : x) * 4, bottom + x * 4,
                                    bottom + (pair ? x + 1 : x) * 4};
        yTop[x] = lumaOf(p[0]);
        if (pair) {
            yTop[x + 1] = lumaOf(p[1]);
        }
        if (twoRows) {
            yBottom[x] = lumaOf(p[2]);
            if (pair) {
                yBottom[x + 1] = lumaOf(p[3]);
            }
        }
        std::int32_t r = 0;
        std::int32_t g = 0;
        std::int32_t b = 0;
        for (const std::uint8_t* pixel : p) {
            r += pixel[2];
            g += pixel[1];
            b += pixel[0];
        }
        chromaOf(r, g, b, u + x / 2, v + x / 2);
    }
}

} // namespace

void VideoFrameConverter::bgrxToYuv420(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                                       const Planes& planes) {
    for (int y = 0; y < height; y += 2) {
        const bool twoRows = y + 1 < height;
        const std::uint8_t* top = pixels + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* bottom = twoRows ? top + stride : top;
        std::uint8_t* yTop = planes.y + static_cast<std::ptrdiff_t>(y) * planes.yStride;
        std::uint8_t* yBottom = twoRows ? yTop + planes.yStride : nullptr;
        convertRows(top, bottom, twoRows, width, yTop, yBottom, planes.u + static_cast<std::ptrdiff_t>(y / 2) * planes.uStride,
                    planes.v + static_cast<std::ptrdiff_t>(y / 2) * planes.vStride);
    }
}

} // namespace mirvak
