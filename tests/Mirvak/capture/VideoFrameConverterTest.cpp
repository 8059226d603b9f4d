/*
 * Compares VideoFrameConverter's BGRx to planar 4:2:0 conversion with two independent answers, a
 * floating-point form of the BT.709 equations and libswscale, and compares its two paths with each
 * other. Seeded random pictures go through a converter call into planes that the tests own, and
 * the planes are then compared value by value. Comparisons between different calculations allow a
 * difference of one, since each may round its own way. Hand-made pixels with known results, and a
 * byte that has to be ignored, are compared exactly.
 */
#include "Mirvak/capture/VideoFrameConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A converted picture: three planes without padding.
struct Yuv {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y;
    std::vector<std::uint8_t> u;
    std::vector<std::uint8_t> v;

    // Chroma sizes round up, so an odd last column or row still gets a sample: 13 × 7 gives 91
    // luma values and 7 × 4 = 28 values in each chroma plane. `v` takes its size from `u`, which
    // works because members are initialised in declaration order; keep `u` declared before `v`.
    Yuv(int w, int h)
        : width(w), height(h), y(static_cast<std::size_t>(w * h)),
          u(static_cast<std::size_t>(((w + 1) / 2) * ((h + 1) / 2))), v(u.size()) {}
    int chromaWidth() const { return (width + 1) / 2; }
};

// BGRx pixels, rows `stride` bytes apart; 2 × 2 blocks share one random
// colour so that every way of taking chroma from a block agrees. The
// fourth byte is random: it must never matter.
struct Picture {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bytes;

    // The seed fixes the whole picture, so a failure can be repeated. Each row ends in 20 bytes
    // that stay zero, which means code that takes width × 4 for the stride reads the wrong pixels
    // from the second row on.
    Picture(int w, int h, unsigned seed, bool blocks) : width(w), height(h), stride(static_cast<std::size_t>(w) * 4 + 20) {
        bytes.resize(stride * static_cast<std::size_t>(h));
        std::mt19937 random(seed);
        // Large enough for either way of indexing below: 13 × 7 makes 28 + 91 = 119 entries, while
        // the highest index is 27 by block and 90 by pixel.
        std::vector<std::uint32_t> colours(static_cast<std::size_t>((w + 1) / 2 * ((h + 1) / 2) + w * h));
        for (auto& colour : colours) {
            colour = random();
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // By block, neighbouring pixels share an index: in a picture 5 wide, (4, 2) and
                // (4, 3) both give 1 * 3 + 2 = 5. By pixel, every position has its own entry.
                const std::size_t index = blocks ? static_cast<std::size_t>((y / 2) * ((w + 1) / 2) + x / 2)
                                                 : static_cast<std::size_t>(y * w + x);
                std::uint8_t* pixel = bytes.data() + stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4;
                const std::uint32_t colour = colours[index];
                pixel[0] = static_cast<std::uint8_t>(colour);
                pixel[1] = static_cast<std::uint8_t>(colour >> 8);
                pixel[2] = static_cast<std::uint8_t>(colour >> 16);
                pixel[3] = static_cast<std::uint8_t>(random());
            }
        }
    }
};

// Passes the plane widths as strides, so the result has no gaps and can be compared with another
// Yuv index by index.
Yuv convert(const Picture& picture, VideoFrameConverter::Path path = VideoFrameConverter::Path::best) {
    Yuv out(picture.width, picture.height);
    VideoFrameConverter::bgrxToYuv420(picture.bytes.data(), picture.stride, picture.width, picture.height,
                                      {out.y.data(), out.u.data(), out.v.data(), picture.width, out.chromaWidth(),
                                       out.chromaWidth()},
                                      path);
    return out;
}

// The general scaler's answer for the same colours: full-range RGB in,
// BT.709 limited range out.
Yuv reference(const Picture& picture) {
    Yuv out(picture.width, picture.height);
    // Point sampling takes chroma from a single position instead of averaging, so this answer is
    // comparable only for pictures whose 2 × 2 blocks have one colour.
    SwsContext* scaler = sws_getContext(picture.width, picture.height, AV_PIX_FMT_BGR0, picture.width, picture.height,
                                        AV_PIX_FMT_YUV420P, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    EXPECT_NE(scaler, nullptr);
    // The 1 marks the source as full range and the 0 after the second table marks the output as
    // limited range. Brightness 0 with contrast and saturation of 1 << 16, which is 1.0 in 16.16
    // fixed point, leaves the colours unadjusted.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    const std::uint8_t* source[4] = {picture.bytes.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(picture.stride), 0, 0, 0};
    std::uint8_t* planes[4] = {out.y.data(), out.u.data(), out.v.data(), nullptr};
    const int planeStrides[4] = {picture.width, out.chromaWidth(), out.chromaWidth(), 0};
    sws_scale(scaler, source, strides, 0, picture.height, planes, planeStrides);
    sws_freeContext(scaler);
    return out;
}

// The BT.709 equations in floating point: luma per pixel, chroma from the
// mean colour of each 2 × 2 block (clipped at the picture's edges).
Yuv equations(const Picture& picture) {
    Yuv out(picture.width, picture.height);
    // Clamping repeats the edge pixel for blocks that hang over the picture. At width 13 the last
    // chroma column asks for columns 12 and 13 and reads column 12 twice, so the four samples can
    // always be weighted equally. `c` is the byte within the pixel: 0 blue, 1 green, 2 red.
    auto channel = [&](int x, int y, int c) {
        x = std::min(x, picture.width - 1);
        y = std::min(y, picture.height - 1);
        return static_cast<double>(
            picture.bytes[picture.stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4 +
                          static_cast<std::size_t>(c)]);
    };
    const double kr = 0.2126;
    const double kb = 0.0722;
    const double kg = 1 - kr - kb;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double luma = kr * channel(x, y, 2) + kg * channel(x, y, 1) + kb * channel(x, y, 0);
            // Maps 0..255 to 16..235, so black gives 16 and white 16 + 219 = 235. The result fits
            // a byte without clamping.
            out.y[static_cast<std::size_t>(y * picture.width + x)] =
                static_cast<std::uint8_t>(std::lround(16 + luma * 219 / 255));
        }
    }
    for (int y = 0; y < (picture.height + 1) / 2; ++y) {
        for (int x = 0; x < out.chromaWidth(); ++x) {
            double r = 0;
            double g = 0;
            double b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    r += channel(2 * x + dx, 2 * y + dy, 2) / 4;
                    g += channel(2 * x + dx, 2 * y + dy, 1) / 4;
                    b += channel(2 * x + dx, 2 * y + dy, 0) / 4;
                }
            }
            const double luma = kr * r + kg * g + kb * b;
            const auto index = static_cast<std::size_t>(y * out.chromaWidth() + x);
            // Dividing by 2 * (1 - kb) brings the difference to ±127.5, and 224 / 255 brings that
            // to ±112. Pure blue has luma 18.411, so (255 - 18.411) / 1.8556 is 127.5 and the
            // sample is 128 + 112 = 240. Any grey has b equal to luma and gives 128.
            out.u[index] = static_cast<std::uint8_t>(std::lround(128 + (b - luma) / (2 * (1 - kb)) * 224 / 255));
            out.v[index] = static_cast<std::uint8_t>(std::lround(128 + (r - luma) / (2 * (1 - kr)) * 224 / 255));
        }
    }
    return out;
}

// Walks the length of `a`, so `b` must be at least as long. The bytes are promoted to int before
// the subtraction, so 3 - 5 is -2 and counts as 2 rather than wrapping around.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// Sizes that exercise the four-pixel path, its leftovers, odd widths and
// heights and the smallest picture: name, width, height.
struct Size {
    const char* name;
    int width;
    int height;
};
constexpr Size sizes[] = {
    {"720p", 1280, 720}, {"leftover columns", 21, 6}, {"odd width and height", 13, 7}, {"one pixel", 1, 1},
    {"one row", 10, 1},
};

constexpr VideoFrameConverter::Path paths[] = {VideoFrameConverter::Path::best, VideoFrameConverter::Path::portable};

const char* nameOf(VideoFrameConverter::Path path) {
    return path == VideoFrameConverter::Path::best ? "best path" : "portable path";
}

// Pixels are coloured independently here, so a chroma value near the expected one has to reflect
// the whole block and not one pixel of it. The trace names the path and size, since a failed
// expectation prints only the difference.
TEST(VideoFrameConverterTest, FollowsTheBt709EquationsWithinOneStep) {
    for (const VideoFrameConverter::Path path : paths) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(nameOf(path)) + ", " + size.name);
            const Picture picture(size.width, size.height, 7, false);
            const Yuv ours = convert(picture, path);
            const Yuv expected = equations(picture);
            EXPECT_LE(largestDifference(ours.y, expected.y), 1);
            EXPECT_LE(largestDifference(ours.u, expected.u), 1);
            EXPECT_LE(largestDifference(ours.v, expected.v), 1);
        }
    }
}

// The processor's quickest path against the one every processor has (the
// converter's arithmetic before the quicker one came): widths around the
// 16- and 8-pixel steps, odd heights, rows of the source padded and not
// aligned, planes with padding at the end of each row. The two may round a
// value on a half step differently, never more than one step and seldom
// (a lost rounding offset would shift every value by one step and still
// pass a one-step bound); neither writes past a row's end.
TEST(VideoFrameConverterTest, BothPathsGiveTheSamePicture) {
    // name, width, height
    constexpr Size shapes[] = {
        {"720p", 1280, 720},
        {"narrower than one step", 15, 3},
        {"one step and one pixel", 17, 5},
        {"two steps less one", 31, 2},
        {"odd, several steps", 1283, 9},
        {"one pixel", 1, 1},
    };
    constexpr std::size_t rowPadding = 7;
    constexpr std::uint8_t untouched = 0xa5;
    for (const Size& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The picture starts 4 bytes into its buffer: rows are not aligned.
        const Picture source(shape.width + 1, shape.height, 11, false);
        // Skips the first pixel of a source made one pixel wider than the shape, so the rows read
        // still lie inside the buffer. For width 17 the stride is 18 * 4 + 20 = 92 and a row uses
        // bytes 4 to 71. The stride passed on must be the wider picture's.
        const std::uint8_t* pixels = source.bytes.data() + 4;
        const int chromaWidth = (shape.width + 1) / 2;
        const int chromaHeight = (shape.height + 1) / 2;
        struct Padded {
            std::vector<std::uint8_t> y;
            std::vector<std::uint8_t> u;
            std::vector<std::uint8_t> v;
        };
        // Both runs read the same pixels and start from planes filled with the same marker, so the
        // path is the only thing that differs between them.
        auto run = [&](VideoFrameConverter::Path path) {
            const std::size_t yStride = static_cast<std::size_t>(shape.width) + rowPadding;
            const std::size_t cStride = static_cast<std::size_t>(chromaWidth) + rowPadding;
            Padded out{std::vector<std::uint8_t>(yStride * static_cast<std::size_t>(shape.height), untouched),
                       std::vector<std::uint8_t>(cStride * static_cast<std::size_t>(chromaHeight), untouched),
                       std::vector<std::uint8_t>(cStride * static_cast<std::size_t>(chromaHeight), untouched)};
            VideoFrameConverter::bgrxToYuv420(pixels, source.stride, shape.width, shape.height,
                                              {out.y.data(), out.u.data(), out.v.data(), static_cast<int>(yStride),
                                               static_cast<int>(cStride), static_cast<int>(cStride)},
                                              path);
            return out;
        };
        const Padded best = run(VideoFrameConverter::Path::best);
        const Padded portable = run(VideoFrameConverter::Path::portable);
        auto compare = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                           const char* plane) {
            SCOPED_TRACE(plane);
            // Has to repeat the stride that `run` used for this plane, because Padded carries no
            // strides. With another value, padding and picture would be mistaken for each other.
            const std::size_t stride = static_cast<std::size_t>(width) + rowPadding;
            std::size_t differing = 0;
            std::size_t padding = 0;
            for (std::size_t i = 0; i < a.size(); ++i) {
                // The position within the row tells picture from padding: at width 15 the stride
                // is 22, so remainders 0 to 14 are pixels and 15 to 21 must still hold the marker.
                if (i % stride >= static_cast<std::size_t>(width)) {
                    padding += a[i] != untouched ? 1 : 0;
                    continue;
                }
                EXPECT_LE(std::abs(a[i] - b[i]), 1) << "at " << i;
                differing += a[i] != b[i] ? 1 : 0;
            }
            EXPECT_EQ(padding, 0u);
            // Allows one differing value per hundred bytes of the plane, padding included. Luma
            // for 17 × 5 has 24 * 5 = 120 bytes, which permits one; a single pixel's plane has 8
            // bytes, which permits none.
            EXPECT_LE(differing * 100, a.size()) << differing << " of " << a.size() << " differ";
        };
        compare(best.y, portable.y, shape.width, "luma");
        compare(best.u, portable.u, chromaWidth, "blue difference");
        compare(best.v, portable.v, chromaWidth, "red difference");
    }
}

// Uses one colour per block, as the point-sampling reference requires, and even dimensions, so no
// block is cut off at an edge.
TEST(VideoFrameConverterTest, MatchesTheGeneralScalerWithinOneStep) {
    const Picture picture(1280, 720, 7, true);
    const Yuv ours = convert(picture);
    const Yuv theirs = reference(picture);
    EXPECT_LE(largestDifference(ours.y, theirs.y), 1);
    EXPECT_LE(largestDifference(ours.u, theirs.u), 1);
    EXPECT_LE(largestDifference(ours.v, theirs.v), 1);
}

TEST(VideoFrameConverterTest, ChromaIsTheMeanOfEachBlock) {
    // Black and white columns: a grey block of mean colour.
    Picture picture(4, 2, 1, false);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* pixel = picture.bytes.data() + picture.stride * static_cast<std::size_t>(y) +
                                  static_cast<std::size_t>(x) * 4;
            const std::uint8_t level = x % 2 == 0 ? 0 : 255;
            // Fills only blue, green and red; the fourth byte keeps its random value.
            std::fill(pixel, pixel + 3, level);
        }
    }
    const Yuv yuv = convert(picture);
    // Luma stays per pixel, so the columns alternate between the limits 16 and 235. Red, green and
    // blue are equal in every block, which puts both chroma samples at the neutral 128.
    EXPECT_EQ(yuv.y, (std::vector<std::uint8_t>{16, 235, 16, 235, 16, 235, 16, 235}));
    EXPECT_EQ(yuv.u, (std::vector<std::uint8_t>{128, 128}));
    EXPECT_EQ(yuv.v, (std::vector<std::uint8_t>{128, 128}));
}

TEST(VideoFrameConverterTest, TheFourthByteNeverMatters) {
    Picture picture(40, 6, 3, false);
    const Yuv before = convert(picture);
    // Stepping by four from offset 3 stays on fourth bytes across rows because the stride, 40 * 4
    // + 20 = 180, is a multiple of four. The row padding is altered on the way too. Flipping all
    // bits guarantees that every visited byte changes.
    for (std::size_t i = 3; i < picture.bytes.size(); i += 4) {
        picture.bytes[i] ^= 0xff;
    }
    const Yuv after = convert(picture);
    EXPECT_EQ(before.y, after.y);
    EXPECT_EQ(before.u, after.u);
    EXPECT_EQ(before.v, after.v);
}

} // namespace
} // namespace mirvak
