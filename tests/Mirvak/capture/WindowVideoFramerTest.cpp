/*
 * Checks how WindowVideoFramer places a window's content on a fixed-size canvas, when it hands a
 * frame through, which frames it refuses and how its supply of pictures runs out. Synthetic frames
 * paint the content in one colour and the surroundings in another, so probing a few canvas pixels
 * shows whether the right area was cut out and where it landed. Identity of storage, rather than
 * equal pixels, shows that a picture was passed on or reused. Refusals are told apart by the kind
 * carried in the thrown Failure.
 */
#include "Mirvak/capture/WindowVideoFramer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace mirvak {
namespace {

using Kind = WindowVideoFramer::Failure::Kind;
using Colour = std::array<std::uint8_t, 4>; // blue, green, red, alpha

// All three colours are opaque and are compared with their alpha, so the bars must be opaque black
// and not merely empty. A probe that finds `outside` means pixels beyond the content rectangle
// reached the canvas.
constexpr Colour black{0, 0, 0, 255};
constexpr Colour content{0, 0, 255, 255};
constexpr Colour outside{255, 0, 0, 255};

// A frame of `width` × `height` pixels: `content` inside `region` (pixels),
// `outside` elsewhere.
// Rows carry 12 bytes of padding, as captured pictures may.
WindowFrame makeFrame(int width, int height, FrameRect region) {
    // The filler 0x55 occurs in none of the test colours, so row padding mistaken for pixels shows
    // up in a probe.
    const std::size_t stride = static_cast<std::size_t>(width) * 4 + 12;
    std::vector<std::uint8_t> bytes(stride * static_cast<std::size_t>(height), 0x55);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The right and bottom edges are exclusive: a region from x = 200 that is 800 wide
            // covers columns 200 to 999.
            bool inside = x >= region.x && x < region.x + region.width && y >= region.y && y < region.y + region.height;
            const Colour& colour = inside ? content : outside;
            std::copy(colour.begin(), colour.end(), bytes.begin() + static_cast<std::ptrdiff_t>(stride * y + x * 4));
        }
    }
    WindowFrame frame;
    frame.sample = MediaSample::bgraFrame(width, height, stride, std::move(bytes), MediaTime::make(1234567, 1000),
                                          MediaTime::make(1, 30));
    return frame;
}

// Goes through the plane's own offset and stride, so it works whatever row padding the canvas has.
// Nothing checks the coordinates; callers must keep them inside the picture.
Colour at(const MediaSample& picture, int x, int y) {
    const std::uint8_t* pixel = picture.data().data() + picture.planes.front().offset +
                                picture.planes.front().stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

struct Placement {
    const char* name;
    int frameWidth;
    int frameHeight;
    // Multiplied by scaleFactor this gives pixels, which contentPixels has to match for the
    // colours to sit where the framer looks. Both optionals are left empty for a frame without
    // such information.
    std::optional<FrameRect> contentRect; // points
    std::optional<double> scaleFactor;
    FrameRect contentPixels;              // where the content colour is in the frame
    FrameRect expectedPicture;            // where it must land on the 1280 × 720 canvas
};

class WindowVideoFramerPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(WindowVideoFramerPlacement, ScalesTheContentToFitAndCentresItOnBlack) {
    const Placement& placement = GetParam();
    WindowFrame input = makeFrame(placement.frameWidth, placement.frameHeight, placement.contentPixels);
    input.contentRect = placement.contentRect;
    input.scaleFactor = placement.scaleFactor;
    WindowVideoFramer framer(1280, 720);
    MediaSample canvas = framer.frame(input);

    // Ends the test here if it fails, because the lines below dereference the format and read
    // pixels through raw pointers.
    ASSERT_TRUE(canvas.hasCompleteVideoData());
    EXPECT_EQ(*canvas.videoFormat(), (VideoFormat{PixelFormat::bgra, 1280, 720}));
    EXPECT_EQ(canvas.presentationTime, input.sample.presentationTime);
    EXPECT_EQ(canvas.duration, input.sample.duration);

    const FrameRect& picture = placement.expectedPicture;
    int left = static_cast<int>(picture.x);
    int top = static_cast<int>(picture.y);
    int right = static_cast<int>(picture.x + picture.width);
    int bottom = static_cast<int>(picture.y + picture.height);
    // Well inside the picture: the content; well outside: black bars. The
    // pixel next to an edge may blend, so probe two pixels away from it.
    for (int y : {top + 2, (top + bottom) / 2, bottom - 3}) {
        for (int x : {left + 2, (left + right) / 2, right - 3}) {
            EXPECT_EQ(at(canvas, x, y), content) << x << "," << y;
        }
    }
    if (left >= 2) {
        EXPECT_EQ(at(canvas, left - 2, (top + bottom) / 2), black);
        EXPECT_EQ(at(canvas, 0, (top + bottom) / 2), black);
    }
    // `right` is itself the first bar pixel and may blend, so the probe starts one further on. The
    // limit of 1278 keeps right + 1 within the last column, 1279; a picture that reaches 1280 has
    // no bar to probe.
    if (right <= 1278) {
        EXPECT_EQ(at(canvas, right + 1, (top + bottom) / 2), black);
        EXPECT_EQ(at(canvas, 1279, (top + bottom) / 2), black);
    }
    if (top >= 2) {
        EXPECT_EQ(at(canvas, (left + right) / 2, top - 2), black);
    }
}

// The smaller of the two ratios sets the scale. For 640 × 480 they are 1280 / 640 = 2 and 720 /
// 480 = 1.5, giving 960 × 720 and a left bar of (1280 - 960) / 2 = 160. For 1600 × 400 the width
// decides: 0.8 gives 1280 × 320, drawn from y = 200. The names become part of the test names, so
// they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowVideoFramerPlacement,
    ::testing::Values(
        // No frame information: all of the frame is content.
        Placement{"smallerWindow", 640, 480, std::nullopt, std::nullopt, {0, 0, 640, 480}, {160, 0, 960, 720}},
        Placement{"tallWindow", 400, 800, std::nullopt, std::nullopt, {0, 0, 400, 800}, {460, 0, 360, 720}},
        Placement{"wideWindow", 1600, 400, std::nullopt, std::nullopt, {0, 0, 1600, 400}, {0, 200, 1280, 320}},
        // (100, 50) 400 × 300 points at scale 2 is (200, 100) 800 × 600
        // pixels, scaled by 1.2 to 960 × 720 and drawn from x = 160.
        Placement{"retinaContent", 1280, 720, FrameRect{100, 50, 400, 300}, 2.0, {200, 100, 800, 600}, {160, 0, 960, 720}},
        // A square at scale 1 keeps its size and is drawn from x = 280.
        Placement{"squareContent", 1280, 720, FrameRect{0, 0, 720, 720}, 1.0, {0, 0, 720, 720}, {280, 0, 720, 720}},
        // Content reaching past the right edge is clipped to the frame
        // first: 280 × 720 pixels, drawn from x = 500.
        Placement{"clippedContent", 1280, 720, FrameRect{1000, 0, 600, 720}, 1.0, {1000, 0, 280, 720}, {500, 0, 280, 720}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowVideoFramer, PassesAFullCanvasSizedFrameThroughUntouched) {
    WindowVideoFramer framer(1280, 720);
    for (bool withRect : {false, true}) {
        WindowFrame input = makeFrame(1280, 720, {0, 0, 1280, 720});
        // 640 × 360 points at scale 2 cover exactly 1280 × 720 pixels, so the rectangle selects
        // the whole frame and must not cause a copy.
        if (withRect) {
            input.contentRect = FrameRect{0, 0, 640, 360};
            input.scaleFactor = 2.0;
        }
        MediaSample output = framer.frame(input);
        // `input` still holds its storage, so a newly allocated picture could not have the same
        // address: equality proves that the bytes are shared.
        EXPECT_EQ(output.storage.get(), input.sample.storage.get());
    }
}

TEST(WindowVideoFramer, RefusesUnusableFrames) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<FrameRect> rect;
        std::optional<double> scale;
        enum class Picture { bgra, none, planar, truncated } picture = Picture::bgra;
    };
    const std::vector<Case> cases{
        {"no picture", std::nullopt, std::nullopt, Case::Picture::none},
        {"planar picture", std::nullopt, std::nullopt, Case::Picture::planar},
        {"bytes missing", std::nullopt, std::nullopt, Case::Picture::truncated},
        {"rect without scale", FrameRect{0, 0, 100, 100}, std::nullopt},
        {"scale 0", FrameRect{0, 0, 100, 100}, 0.0},
        {"negative scale", FrameRect{0, 0, 100, 100}, -1.0},
        {"infinite scale", FrameRect{0, 0, 100, 100}, infinity},
        {"NaN scale", FrameRect{0, 0, 100, 100}, nan},
        {"zero width", FrameRect{0, 0, 0, 100}, 1.0},
        {"zero height", FrameRect{0, 0, 100, 0}, 1.0},
        {"NaN origin", FrameRect{nan, 0, 100, 100}, 1.0},
        {"outside the buffer", FrameRect{700, 500, 100, 100}, 1.0},
    };
    // One framer takes all the cases, so each refusal after the first is also made by an instance
    // that has already thrown.
    WindowVideoFramer framer(1280, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFrame input = makeFrame(640, 480, {0, 0, 640, 480});
        switch (c.picture) {
        case Case::Picture::bgra:
            break;
        case Case::Picture::none:
            input.sample = MediaSample{};
            input.sample.presentationTime = MediaTime::make(1, 1);
            break;
        case Case::Picture::planar:
            // Changes only the declared format; the bytes remain those of the BGRA frame.
            input.sample.format = VideoFormat{PixelFormat::yuv420p, 640, 480};
            break;
        case Case::Picture::truncated:
            // The sample still describes 640 × 480 pixels with rows of 2572 bytes, far more than
            // the 100 bytes that now back it.
            input.sample.storage = std::make_shared<const std::vector<std::uint8_t>>(100, 0);
            break;
        }
        input.contentRect = c.rect;
        input.scaleFactor = c.scale;
        try {
            framer.frame(input);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "framed";
        } catch (const WindowVideoFramer::Failure& failure) {
            EXPECT_EQ(failure.kind(), Kind::invalidFrame);
        }
    }
}

TEST(WindowVideoFramer, FailsWhileEightFramedPicturesAreHeldAndRecoversWhenOneReturns) {
    WindowVideoFramer framer(320, 240);
    // Must differ from the canvas size: a full-size frame comes back in its own storage and would
    // not use up any of the framer's pictures.
    WindowFrame input = makeFrame(160, 100, {0, 0, 160, 100});
    std::vector<MediaSample> held;
    for (int i = 0; i < WindowVideoFramer::allocationThreshold; ++i) {
        held.push_back(framer.frame(input));
    }
    try {
        framer.frame(input);
        ADD_FAILURE() << "a ninth picture was lent out";
    } catch (const WindowVideoFramer::Failure& failure) {
        EXPECT_EQ(failure.kind(), Kind::allocationFailed);
    }
    // Noted before pop_back, which drops the test's last reference to that picture. The pointer is
    // only compared afterwards, never followed. With the other pictures still held, the next frame
    // has to reuse the one just returned.
    const void* returned = held.back().storage.get();
    held.pop_back();
    MediaSample again = framer.frame(input);
    EXPECT_EQ(again.storage.get(), returned);
}

} // namespace
} // namespace mirvak
