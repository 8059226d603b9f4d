/*
 * Checks the level measurement against two tables of hand-built samples. Small builders turn
 * numbers into bytes of a chosen byte order and wrap them in a sample; a row pairs such a sample
 * with the level it must give, or with no value when the sample must be refused. One parameterised
 * test runs both tables, so a new case is just a new row. The levels expected are root mean
 * squares on a scale where full amplitude is 1.0.
 */
#include "Mirvak/capture/SegmentAudioLevel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace mirvak {
namespace {

using Type = AudioFormat::SampleType;

// Bytes are taken out with shifts, so the result does not depend on the byte order of the machine
// running the test. The step through an unsigned word keeps the sign bit as plain data: -32768
// becomes 0x8000, stored as 00 80, or as 80 00 when big-endian.
std::vector<std::uint8_t> int16Bytes(const std::vector<std::int16_t>& values, bool bigEndian = false) {
    std::vector<std::uint8_t> bytes;
    for (std::int16_t v : values) {
        auto word = static_cast<std::uint16_t>(v);
        std::uint8_t low = word & 0xff;
        std::uint8_t high = word >> 8;
        if (bigEndian) {
            bytes.insert(bytes.end(), {high, low});
        } else {
            bytes.insert(bytes.end(), {low, high});
        }
    }
    return bytes;
}

// Takes the bit pattern of the float apart rather than its numeric value, which also carries NaN
// and infinity through unchanged. For example 0.5f is 0x3F000000 and is stored as 00 00 00 3F, or
// reversed when big-endian.
std::vector<std::uint8_t> floatBytes(const std::vector<float>& values, bool bigEndian = false) {
    std::vector<std::uint8_t> bytes;
    for (float v : values) {
        auto word = std::bit_cast<std::uint32_t>(v);
        std::uint8_t b[4] = {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16),
                             std::uint8_t(word >> 24)};
        if (bigEndian) {
            bytes.insert(bytes.end(), {b[3], b[2], b[1], b[0]});
        } else {
            bytes.insert(bytes.end(), {b[0], b[1], b[2], b[3]});
        }
    }
    return bytes;
}

// The element type follows from the value, so 0.5f gives floats. The 16-bit rows name the type
// themselves, because a bare -32768 would deduce int.
template <class T>
std::vector<T> repeated(std::size_t count, T value) {
    return std::vector<T>(count, value);
}

// The first vector is taken by value and extended, so the caller's own is untouched. A braced list
// can stand as the second argument because the element type is deduced from the first.
template <class T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The frame count and the bytes are passed on without being compared, which lets a row state more
// or fewer frames than its block holds.
MediaSample pcm(AudioFormat format, std::int64_t frames, std::vector<std::uint8_t> bytes) {
    return MediaSample::audio(format, frames, std::move(bytes), MediaTime::make(0, 48000));
}

AudioFormat stereoFloat() { return AudioFormat::linearPCM(Type::float32, 2, 48000); }
AudioFormat mono16() { return AudioFormat::linearPCM(Type::signed16, 1, 48000); }

// Edits a copy, so a row can start from a valid format and spoil a single field, leaving that
// field as the reason for a refusal.
AudioFormat with(AudioFormat format, const std::function<void(AudioFormat&)>& change) {
    change(format);
    return format;
}

// One row: the name becomes part of the test's name, and the sample is compared with the expected
// level.
struct LevelCase {
    const char* name;
    // A function rather than a finished sample, so the blocks are built when the test runs and not
    // while the tables are initialised.
    std::function<MediaSample()> make;
    // An empty value means that no level may be reported. That differs from 0.0, which is the
    // level of readable silence.
    std::optional<double> expected;
};

class Level : public testing::TestWithParam<LevelCase> {};

TEST_P(Level, Measures) {
    const LevelCase& c = GetParam();
    std::optional<double> level = SegmentAudioLevel::measure(c.make());
    if (!c.expected) {
        // The streamed text is evaluated only when the expectation fails, which is when a level
        // exists, so the dereference never meets an empty optional.
        EXPECT_FALSE(level.has_value()) << *level;
    } else {
        // Must be an ASSERT: it leaves the test before the next line would dereference an empty
        // result.
        ASSERT_TRUE(level.has_value());
        EXPECT_DOUBLE_EQ(*level, *c.expected);
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const float floatNan = std::numeric_limits<float>::quiet_NaN();
const float floatInfinity = std::numeric_limits<float>::infinity();

// Integer samples are scaled by 32768, so -32768 measures exactly 1.0 and 32767 gives 32767 /
// 32768 = 0.999969482421875. In the half-loud row four samples of 1 and four of 0 have a mean
// square of 0.5, whose root is 0.7071.
const LevelCase readableCases[] = {
    // Interleaved float: 1,024 stereo frames fill the 8,192-byte window.
    {"floatStereoWholeWindow", [] { return pcm(stereoFloat(), 1024, floatBytes(repeated(2048, 0.5f))); }, 0.5},
    // One frame more: the last frame lies beyond the window and is not measured.
    {"floatStereoLastFrameBeyondWindow",
     [] { return pcm(stereoFloat(), 1025, floatBytes(joined(repeated(2048, 0.0f), {1.0f, 1.0f}))); }, 0.0},
    {"floatCappedAtOne", [] { return pcm(stereoFloat(), 4, floatBytes(repeated(8, 2.0f))); }, 1.0},
    {"floatHalfLoud",
     [] { return pcm(stereoFloat(), 4, floatBytes(joined(repeated(4, 1.0f), repeated(4, 0.0f)))); },
     0.7071067811865476},
    {"floatBigEndian",
     [] {
         // The last two arguments select interleaved and big-endian. The samples are negative
         // while the level is positive, since squaring drops the sign.
         return pcm(AudioFormat::linearPCM(Type::float32, 1, 48000, true, true), 3,
                    floatBytes(repeated(3, -0.5f), true));
     },
     0.5},
    {"floatNaNBeyondWindow",
     [] { return pcm(stereoFloat(), 1025, floatBytes(joined(repeated(2048, 0.5f), {floatNan, floatNan}))); },
     0.5},
    // Interleaved 16-bit: of 4,096 stereo frames only the first 2,048 count.
    {"int16StereoHalfCounted",
     [] {
         // The 4,096 loud values are 2,048 stereo frames, or 8,192 bytes, and fill the window
         // exactly. Counting the silent half as well would give about 0.707 instead of 1.0.
         return pcm(AudioFormat::linearPCM(Type::signed16, 2, 48000), 4096,
                    int16Bytes(joined(repeated<std::int16_t>(4096, -32768), repeated<std::int16_t>(4096, 0))));
     },
     1.0},
    // Mono 16-bit with 480 frames: every sample counts.
    {"int16MonoAllCounted",
     [] {
         // The block is 960 bytes, well inside the window. Half its samples are 16384 / 32768 =
         // 0.5 and half are 0, so the mean square is 0.25 / 2 = 0.125.
         return pcm(mono16(), 480,
                    int16Bytes(joined(repeated<std::int16_t>(240, 16384), repeated<std::int16_t>(240, 0))));
     },
     std::sqrt(0.125)},
    {"int16Minimum", [] { return pcm(mono16(), 8, int16Bytes(repeated<std::int16_t>(8, -32768))); }, 1.0},
    {"int16Maximum", [] { return pcm(mono16(), 8, int16Bytes(repeated<std::int16_t>(8, 32767))); }, 0.999969482421875},
    {"silenceIsAValue", [] { return pcm(mono16(), 3200, std::vector<std::uint8_t>(6400)); }, 0.0},
    {"int16BigEndianBytes",
     [] {
         // Read big-endian, 80 00 is -32768 and measures 1.0. The next row gives the same two
         // bytes to a little-endian format, where they are 128, and 128 / 32768 = 0.00390625.
         return pcm(AudioFormat::linearPCM(Type::signed16, 1, 48000, true, true), 1, {0x80, 0x00});
     },
     1.0},
    {"int16LittleEndianSameBytes", [] { return pcm(mono16(), 1, {0x80, 0x00}); }, 0.00390625},
    // Non-interleaved data is read in block order: with 2,048 frames per
    // channel the window holds only the first channel.
    {"floatPlanarFirstChannelOnly",
     [] {
         return pcm(AudioFormat::linearPCM(Type::float32, 2, 48000, false), 2048,
                    floatBytes(joined(repeated(2048, 0.5f), repeated(2048, 0.0f))));
     },
     0.5},
    {"floatPlanarBothChannels",
     [] {
         // Half as many frames as in the row above: two channels of 4,096 bytes fit the window
         // together, so the silent one now pulls the level down.
         return pcm(AudioFormat::linearPCM(Type::float32, 2, 48000, false), 1024,
                    floatBytes(joined(repeated(1024, 0.5f), repeated(1024, 0.0f))));
     },
     std::sqrt(0.125)},
    {"int16PlanarBigEndian",
     [] {
         return pcm(AudioFormat::linearPCM(Type::signed16, 2, 48000, false, true), 2,
                    int16Bytes({-32768, -32768, 0, 0}, true));
     },
     std::sqrt(0.5)},
    {"longerBlockByWholeSamples",
     [] { return pcm(mono16(), 2, int16Bytes({-32768, -32768, 0, 0})); }, 1.0},
    {"otherFlagBitsIgnored",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.flags |= 64 | 1024; }), 1, int16Bytes({-32768})); },
     1.0},
};

// Length rows turn on small differences. Two stereo float frames need 16 bytes, so 15 are refused;
// two mono 16-bit frames need 4, and 5 are refused although they suffice, because they are not
// whole samples. In the last row 2^61 - 1 frames of 8 bytes come to 2^64 - 8, beyond the signed
// 64-bit range.
const LevelCase unreadableCases[] = {
    {"floatNaNInWindow", [] { return pcm(stereoFloat(), 2, floatBytes({0.5f, floatNan, 0.5f, 0.5f})); }, std::nullopt},
    {"floatInfinityInWindow", [] { return pcm(stereoFloat(), 1, floatBytes({floatInfinity, 0.0f})); }, std::nullopt},
    {"emptyBlock", [] { return pcm(mono16(), 1, {}); }, std::nullopt},
    {"noBlock",
     [] {
         MediaSample s = pcm(mono16(), 1, {0, 0});
         // The format, frame count and ready flag stay as they were, so the missing block alone
         // must lead to the refusal.
         s.storage.reset();
         return s;
     },
     std::nullopt},
    {"blockOneByteShort", [] { return pcm(stereoFloat(), 2, std::vector<std::uint8_t>(15)); }, std::nullopt},
    {"int16BlockOddLength", [] { return pcm(mono16(), 2, std::vector<std::uint8_t>(5)); }, std::nullopt},
    {"framesPerPacketZero",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.framesPerPacket = 0; }), 1, {0, 0}); }, std::nullopt},
    {"framesPerPacketTwo",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.framesPerPacket = 2; }), 1, {0, 0}); }, std::nullopt},
    {"bytesPerPacketDiffers",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.bytesPerPacket = 4; }), 1, {0, 0}); }, std::nullopt},
    {"planarWithInterleavedFrameSize",
     [] {
         // A planar float format counts the 4 bytes of one channel as its frame size. Here it
         // claims 8, as if both channels were interleaved.
         return pcm(with(AudioFormat::linearPCM(Type::float32, 2, 48000, false),
                         [](AudioFormat& f) { f.bytesPerFrame = f.bytesPerPacket = 8; }),
                    1, std::vector<std::uint8_t>(8));
     },
     std::nullopt},
    {"notPacked",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.flags &= ~AudioFormat::isPacked; }), 1, {0, 0}); },
     std::nullopt},
    {"alignedHigh",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.flags |= AudioFormat::isAlignedHigh; }), 1, {0, 0}); },
     std::nullopt},
    {"sampleRateZero",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.sampleRate = 0; }), 1, {0, 0}); }, std::nullopt},
    {"sampleRateNegative",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.sampleRate = -48000; }), 1, {0, 0}); }, std::nullopt},
    {"sampleRateInfinite",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.sampleRate = INFINITY; }), 1, {0, 0}); }, std::nullopt},
    {"sampleRateNaN",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.sampleRate = nan; }), 1, {0, 0}); }, std::nullopt},
    {"noChannels",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.channelsPerFrame = 0; }), 1, {0, 0}); }, std::nullopt},
    {"notLinearPcm",
     [] { return pcm(with(mono16(), [](AudioFormat& f) { f.encoding = AudioFormat::Encoding::other; }), 1, {0, 0}); },
     std::nullopt},
    {"unsigned16",
     [] {
         return pcm(with(mono16(), [](AudioFormat& f) { f.flags &= ~AudioFormat::isSignedInteger; }), 1, {0, 0});
     },
     std::nullopt},
    {"unsigned8", [] { return pcm(AudioFormat::linearPCM(Type::unsigned8, 1, 48000), 2, {0, 0}); }, std::nullopt},
    {"signed32", [] { return pcm(AudioFormat::linearPCM(Type::signed32, 1, 48000), 1, {0, 0, 0, 0}); }, std::nullopt},
    {"signed24",
     [] {
         return pcm(with(mono16(),
                         [](AudioFormat& f) {
                             // The depth and both sizes change together, so the format agrees with
                             // itself and is refused for its sample width, not for a mismatch.
                             f.bitsPerChannel = 24;
                             f.bytesPerFrame = f.bytesPerPacket = 3;
                         }),
                    1, {0, 0, 0});
     },
     std::nullopt},
    {"float64", [] { return pcm(AudioFormat::linearPCM(Type::float64, 1, 48000), 1, std::vector<std::uint8_t>(8)); },
     std::nullopt},
    {"floatAndSignedBoth",
     [] {
         return pcm(with(stereoFloat(), [](AudioFormat& f) { f.flags |= AudioFormat::isSignedInteger; }), 1,
                    std::vector<std::uint8_t>(8));
     },
     std::nullopt},
    {"videoSample",
     [] {
         return MediaSample::bgraFrame(2, 2, 8, std::vector<std::uint8_t>(16), MediaTime::make(0, 15));
     },
     std::nullopt},
    {"noFormat",
     [] {
         MediaSample s = pcm(mono16(), 1, {0, 0});
         s.format = std::monostate{};
         return s;
     },
     std::nullopt},
    {"dataNotReady",
     [] {
         // A little-endian reading of these bytes would give a level above zero, so the cleared
         // flag is what must stop the measurement.
         MediaSample s = pcm(mono16(), 1, {0x80, 0x00});
         s.dataReady = false;
         return s;
     },
     std::nullopt},
    {"noSamples", [] { return pcm(mono16(), 0, {0, 0}); }, std::nullopt},
    {"byteCountBeyond64Bits",
     [] { return pcm(stereoFloat(), std::numeric_limits<std::int64_t>::max() / 4, std::vector<std::uint8_t>(64)); },
     std::nullopt},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within a table, which limits what a row may be called.
auto caseName = [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Readable, Level, testing::ValuesIn(readableCases), caseName);
INSTANTIATE_TEST_SUITE_P(Unreadable, Level, testing::ValuesIn(unreadableCases), caseName);

} // namespace
} // namespace mirvak
