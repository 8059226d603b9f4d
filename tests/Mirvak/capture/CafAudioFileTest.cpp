/*
 * Writes short runs of 32-bit float audio through CafAudioFile into a temporary folder, then reads
 * the closed file back as raw bytes and compares them with the CAF layout. One helper builds the
 * samples and another decodes the header's numbers. The file has to be closed before it is read
 * back, so that all of it is on disk. The last test covers what is refused: a sample of another
 * format, a path already taken and an empty format.
 */
#include "Mirvak/capture/CafAudioFile.h"

#include "MirvakCore/platform/Error.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), {});
}

// Puts the most significant byte first, as CAF headers do: 00 00 00 20 gives 32. The cast to
// unsigned char matters, since a negative char would be sign-extended and set all the higher bits.
std::uint64_t big(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int index = 0; index < count; ++index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
    }
    return value;
}

// The frame count is passed in, not derived: four values in two channels are 2 frames.
MediaSample floats(const AudioFormat& format, std::vector<float> values, std::int64_t frames) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return MediaSample::audio(format, frames, std::move(bytes), MediaTime::make(0, 48000));
}

TEST(CafAudioFileTest, WritesTheDescriptionAndTheInterleavedData) {
    test::TemporaryFolder folder;
    const auto format = AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000);
    const fs::path path = folder.path() / "chunk.caf";
    {
        CafAudioFile file(path, format);
        file.append(floats(format, {0.5f, -0.5f, 0.25f, -0.25f}, 2));
        file.append(floats(format, {1.0f, -1.0f}, 1));
        EXPECT_EQ(file.framesWritten(), 3);
        file.close();
    }
    const std::string bytes = readBytes(path);
    // The first sample comes after 68 bytes: 8 of file header, 12 + 32 of description chunk, 12 of
    // data chunk header and 4 of edit count. Three frames of two 4-byte floats add 24.
    ASSERT_EQ(bytes.size(), 68u + 3 * 8);
    EXPECT_EQ(bytes.substr(0, 4), "caff");
    EXPECT_EQ(bytes.substr(8, 4), "desc");
    EXPECT_EQ(big(bytes, 12, 8), 32u);
    EXPECT_EQ(std::bit_cast<double>(big(bytes, 20, 8)), 48000.0);
    EXPECT_EQ(bytes.substr(28, 4), "lpcm");
    EXPECT_EQ(big(bytes, 32, 4), 3u);  // float, little-endian
    EXPECT_EQ(big(bytes, 36, 4), 8u);  // bytes per packet
    EXPECT_EQ(big(bytes, 40, 4), 1u);  // frames per packet
    EXPECT_EQ(big(bytes, 44, 4), 2u);  // channels
    EXPECT_EQ(big(bytes, 48, 4), 32u); // bits
    EXPECT_EQ(bytes.substr(52, 4), "data");
    // The chunk's size includes its 4-byte edit count.
    EXPECT_EQ(big(bytes, 56, 8), 4u + 24);
    float last = 0;
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(last, -1.0f);
}

TEST(CafAudioFileTest, NonInterleavedChannelsAreInterleaved) {
    test::TemporaryFolder folder;
    const auto format = AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000, false);
    const fs::path path = folder.path() / "planar.caf";
    CafAudioFile file(path, format);
    file.append(floats(format, {1, 2, 3, -1, -2, -3}, 3)); // left plane, then right plane
    file.close();
    const std::string bytes = readBytes(path);
    std::vector<float> data(6);
    std::memcpy(data.data(), bytes.data() + 68, 24);
    EXPECT_EQ(data, (std::vector<float>{1, -1, 2, -2, 3, -3}));
}

TEST(CafAudioFileTest, RefusesOtherFormatsAndExistingFiles) {
    test::TemporaryFolder folder;
    const auto format = AudioFormat::linearPCM(AudioFormat::SampleType::float32, 1, 48000);
    CafAudioFile file(folder.path() / "a.caf", format);
    const auto other = AudioFormat::linearPCM(AudioFormat::SampleType::float32, 1, 44100);
    EXPECT_THROW(file.append(floats(other, {0.1f}, 1)), Error);
    // The file opened above already occupies this path.
    EXPECT_THROW(CafAudioFile(folder.path() / "a.caf", format), PosixError);
    AudioFormat none;
    EXPECT_THROW(CafAudioFile(folder.path() / "b.caf", none), Error);
}

} // namespace
} // namespace mirvak
