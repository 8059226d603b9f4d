#include "Mirvak/media/MediaSample.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirvak {
namespace {

TEST(MediaSample, LinearPcmDescriptionsAreConsistent) {
    AudioFormat mono16 = AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 1, 48000);
    EXPECT_EQ(mono16.flags, AudioFormat::isSignedInteger | AudioFormat::isPacked);
    EXPECT_EQ(mono16.bytesPerFrame, 2u);
    EXPECT_EQ(mono16.bytesPerPacket, 2u);
    EXPECT_EQ(mono16.framesPerPacket, 1u);
    EXPECT_EQ(mono16.bitsPerChannel, 16u);

    AudioFormat planarFloat =
        AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 44100, false, true);
    EXPECT_EQ(planarFloat.flags, AudioFormat::isFloat | AudioFormat::isPacked |
                                     AudioFormat::isNonInterleaved | AudioFormat::isBigEndian);
    EXPECT_EQ(planarFloat.bytesPerFrame, 4u);
    EXPECT_FALSE(planarFloat.interleaved());
}

TEST(MediaSample, AudioDurationIsExactForWholeRates) {
    MediaSample silence =
        MediaSample::audio(AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 1, 48000), 3200,
                           std::vector<std::uint8_t>(6400), MediaTime::make(4809600, 48000));
    EXPECT_EQ(silence.duration, MediaTime::make(1, 15));
    EXPECT_EQ(silence.audioByteCount(), 6400u);
    EXPECT_EQ(silence.data().size(), 6400u);
}

TEST(MediaSample, NonInterleavedAudioCountsEveryChannelBlock) {
    MediaSample stereo =
        MediaSample::audio(AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000, false),
                           480, std::vector<std::uint8_t>(3840), MediaTime::make(0, 48000));
    EXPECT_EQ(stereo.audioByteCount(), 3840u);
}

struct VideoLayoutCase {
    const char* name;
    VideoFormat format;
    std::vector<MediaPlane> planes;
    std::size_t bytes;
    bool complete;
};

class VideoLayout : public testing::TestWithParam<VideoLayoutCase> {};

TEST_P(VideoLayout, CompletenessGuardsEveryRead) {
    const VideoLayoutCase& c = GetParam();
    MediaSample frame = MediaSample::videoFrame(c.format, c.planes, std::vector<std::uint8_t>(c.bytes),
                                                MediaTime::make(0, 15));
    EXPECT_EQ(frame.hasCompleteVideoData(), c.complete);
}

constexpr std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoLayout,
    testing::Values(
        VideoLayoutCase{"bgraTight", {PixelFormat::bgra, 4, 2}, {{0, 16}}, 32, true},
        VideoLayoutCase{"bgraPaddedLastRowShort", {PixelFormat::bgra, 4, 2}, {{0, 20}}, 36, true},
        VideoLayoutCase{"bgraOneByteShort", {PixelFormat::bgra, 4, 2}, {{0, 16}}, 31, false},
        VideoLayoutCase{"bgraStrideBelowWidth", {PixelFormat::bgra, 4, 2}, {{0, 12}}, 64, false},
        VideoLayoutCase{"bgraOffsetPastEnd", {PixelFormat::bgra, 1, 1}, {{8, 4}}, 8, false},
        VideoLayoutCase{"bgraHugeStride", {PixelFormat::bgra, 1, 3}, {{0, huge}}, 64, false},
        VideoLayoutCase{"bgraZeroSize", {PixelFormat::bgra, 0, 2}, {{0, 16}}, 32, false},
        VideoLayoutCase{"bgraMissingPlane", {PixelFormat::bgra, 4, 2}, {}, 32, false},
        VideoLayoutCase{"yuvOddSize", {PixelFormat::yuv420p, 3, 3}, {{0, 3}, {9, 2}, {13, 2}}, 17, true},
        VideoLayoutCase{"yuvChromaShort", {PixelFormat::yuv420p, 4, 4}, {{0, 4}, {16, 2}, {20, 2}}, 23, false},
        VideoLayoutCase{"yuvTwoPlanes", {PixelFormat::yuv420p, 4, 4}, {{0, 4}, {16, 2}}, 64, false}),
    [](const testing::TestParamInfo<VideoLayoutCase>& info) { return std::string(info.param.name); });

TEST(MediaSample, RetimedCopiesShareTheirBytes) {
    MediaSample frame = MediaSample::bgraFrame(2, 2, 8, std::vector<std::uint8_t>(16, 7),
                                               MediaTime::make(1, 15), MediaTime::make(1, 15));
    MediaSample again = frame.retimed(MediaTime::make(2, 15), MediaTime::invalid());
    EXPECT_EQ(again.storage.get(), frame.storage.get());
    EXPECT_EQ(again.presentationTime, MediaTime::make(2, 15));
    EXPECT_FALSE(again.duration.isNumeric());
    EXPECT_EQ(again.videoFormat()->width, 2);
}

} // namespace
} // namespace mirvak
