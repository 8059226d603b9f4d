#include "Mirvak/capture/VideoFrameConverter.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirvak {

namespace {

// Fixed point with 15 fractional bits, so that every coefficient fits a
// signed 16-bit lane of the vector multiply-add: no coefficient is off by
// more than 1/65536, and sums of four pixels stay far inside 32 bits. The
// per-pixel path and the 16-pixel path use the same integers and give the
// same bytes.
constexpr int fractionBits = 15;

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

// The per-pixel path, from column `x` on: whatever the vector paths leave
// at the right edge.
void convertTail(const std::uint8_t* top, const std::uint8_t* bottom, bool twoRows, int x, int width,
                 std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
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

using RowConverter = void (*)(const std::uint8_t* top, const std::uint8_t* bottom, bool twoRows, int width,
                              std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v);

// One pair of rows (the same row twice for the last of an odd height),
// eight pixels at a time in single precision: the path of processors
// without the 16-pixel one.
void convertRowsPortable(const std::uint8_t* top, const std::uint8_t* bottom, bool twoRows, int width,
                         std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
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
    convertTail(top, bottom, twoRows, x, width, yTop, yBottom, u, v);
}

#if defined(__x86_64__)

// Sixteen pixels at a time in 256-bit integer lanes, with the per-pixel
// path's integers: each pixel's bytes widened to 16 bits (B, G, R, X), one
// multiply-add per pair of channels against (cB, cG, cR, 0), which drops
// the fourth byte, and one horizontal add per pixel. Chroma takes the
// column sums of the two rows through the same steps, then adds
// neighbouring columns. About four times quicker than the portable path
// on a 720p picture.
__attribute__((target("avx2"))) __m256i lumaOfEight(__m256i pixels, __m256i coefficients) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), coefficients);
    const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), coefficients);
    // Lane by lane: pixels 0–3 in the first half, 4–7 in the second.
    const __m256i sums = _mm256_hadd_epi32(low, high);
    return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(yOffset)), fractionBits);
}

// Sixteen luma values (two vectors of eight, in order) stored as bytes.
__attribute__((target("avx2"))) void storeSixteen(std::uint8_t* to, __m256i first, __m256i second) {
    // Packing works within 128-bit lanes: 0–3, 8–11 | 4–7, 12–15.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xd8);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
}

// Per-column chroma sums of eight columns (their two rows added), in
// order, before the neighbouring columns are added.
__attribute__((target("avx2"))) __m256i columnChroma(__m256i low, __m256i high, __m256i coefficients) {
    return _mm256_hadd_epi32(_mm256_madd_epi16(low, coefficients), _mm256_madd_epi16(high, coefficients));
}

__attribute__((target("avx2"))) void convertRowsAvx2(const std::uint8_t* top, const std::uint8_t* bottom,
                                                     bool twoRows, int width, std::uint8_t* yTop,
                                                     std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lumaCoefficients = _mm256_setr_epi16(yB, yG, yR, 0, yB, yG, yR, 0, yB, yG, yR, 0, yB, yG, yR, 0);
    const __m256i uCoefficients = _mm256_setr_epi16(uB, uG, uR, 0, uB, uG, uR, 0, uB, uG, uR, 0, uB, uG, uR, 0);
    const __m256i vCoefficients = _mm256_setr_epi16(vB, vG, vR, 0, vB, vG, vR, 0, vB, vG, vR, 0, vB, vG, vR, 0);
    const __m256i chromaOffset = _mm256_set1_epi32(cOffset);
    // Chroma comes out as 0, 1, 4, 5 | 2, 3, 6, 7.
    const __m256i chromaOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const auto* a = reinterpret_cast<const __m256i*>(top + x * 4);
        const auto* b = reinterpret_cast<const __m256i*>(bottom + x * 4);
        const __m256i a0 = _mm256_loadu_si256(a);
        const __m256i a1 = _mm256_loadu_si256(a + 1);
        const __m256i b0 = _mm256_loadu_si256(b);
        const __m256i b1 = _mm256_loadu_si256(b + 1);
        storeSixteen(yTop + x, lumaOfEight(a0, lumaCoefficients), lumaOfEight(a1, lumaCoefficients));
        if (twoRows) {
            storeSixteen(yBottom + x, lumaOfEight(b0, lumaCoefficients), lumaOfEight(b1, lumaCoefficients));
        }
        // Column sums as 16-bit channels: pixels 0, 1 | 4, 5 in the low
        // halves, 2, 3 | 6, 7 in the high ones.
        const __m256i low0 = _mm256_add_epi16(_mm256_unpacklo_epi8(a0, zero), _mm256_unpacklo_epi8(b0, zero));
        const __m256i high0 = _mm256_add_epi16(_mm256_unpackhi_epi8(a0, zero), _mm256_unpackhi_epi8(b0, zero));
        const __m256i low1 = _mm256_add_epi16(_mm256_unpacklo_epi8(a1, zero), _mm256_unpacklo_epi8(b1, zero));
        const __m256i high1 = _mm256_add_epi16(_mm256_unpackhi_epi8(a1, zero), _mm256_unpackhi_epi8(b1, zero));
        const __m256i uBlocks = _mm256_hadd_epi32(columnChroma(low0, high0, uCoefficients),
                                                  columnChroma(low1, high1, uCoefficients));
        const __m256i vBlocks = _mm256_hadd_epi32(columnChroma(low0, high0, vCoefficients),
                                                  columnChroma(low1, high1, vCoefficients));
        const __m256i uValues = _mm256_permutevar8x32_epi32(
            _mm256_srai_epi32(_mm256_add_epi32(uBlocks, chromaOffset), fractionBits + 2), chromaOrder);
        const __m256i vValues = _mm256_permutevar8x32_epi32(
            _mm256_srai_epi32(_mm256_add_epi32(vBlocks, chromaOffset), fractionBits + 2), chromaOrder);
        const __m128i uWords = _mm_packs_epi32(_mm256_castsi256_si128(uValues), _mm256_extracti128_si256(uValues, 1));
        const __m128i vWords = _mm_packs_epi32(_mm256_castsi256_si128(vValues), _mm256_extracti128_si256(vValues, 1));
        const __m128i bytes = _mm_packus_epi16(uWords, vWords);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), bytes);
        // The chroma planes' rows need not be 8-byte aligned: both halves
        // go out through the unaligned 64-bit store.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(bytes, 8));
    }
    convertTail(top, bottom, twoRows, x, width, yTop, yBottom, u, v);
}

#endif

RowConverter bestRowConverter() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        return convertRowsAvx2;
    }
#endif
    return convertRowsPortable;
}

} // namespace

void VideoFrameConverter::bgrxToYuv420(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                                       const Planes& planes, Path path) {
    static const RowConverter best = bestRowConverter();
    const RowConverter convertRows = path == Path::portable ? convertRowsPortable : best;
    for (int y = 0; y < height; y += 2) {
        const bool twoRows = y + 1 < height;
        const std::uint8_t* top = pixels + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* bottom = twoRows ? top + stride : top;
        std::uint8_t* yTop = planes.y + static_cast<std::ptrdiff_t>(y) * planes.yStride;
        std::uint8_t* yBottom = twoRows ? yTop + planes.yStride : nullptr;
        convertRows(top, bottom, twoRows, width, yTop, yBottom,
                    planes.u + static_cast<std::ptrdiff_t>(y / 2) * planes.uStride,
                    planes.v + static_cast<std::ptrdiff_t>(y / 2) * planes.vStride);
    }
}

} // namespace mirvak
