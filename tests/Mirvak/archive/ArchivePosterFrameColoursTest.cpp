// Poster frames keep the recording's colours: segments of a picture of flat
// patches, written by the recorder's own movie writer and by libx264 with
// other matrices and ranges, come back as the picture's colours within a
// few levels. A reader that ignores the tags reads the recorder's BT.709 as
// BT.601: its saturated red comes back about 232, its green and blue shift.
#include "Mirvak/archive/ArchivePosterFrame.h"
#include "Mirvak/capture/MovieWriter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ColourPatches.h"
#include "tests/support/app/TestArtifacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::ColourPatches;

// The most a patch's channel may differ from the source picture's.
constexpr int tolerance = 4;

// Two seconds of the picture through the recorder's movie writer, as a
// capture source hands frames over (15 a second, from an uptime of 100 s).
void recordWithTheMovieWriter(const fs::path& file) {
    const int width = ColourPatches::width();
    const int height = ColourPatches::height();
    MovieWriter writer(file);
    MovieWriter::VideoSettings settings;
    settings.width = width;
    settings.height = height;
    settings.averageBitRate = 2'000'000;
    settings.maxKeyFrameInterval = 30;
    settings.frameRate = 15;
    ASSERT_TRUE(writer.addInput(settings, VideoFormat{PixelFormat::bgra, width, height}));
    ASSERT_TRUE(writer.startWriting());
    writer.startSession(MediaTime::make(1500, 15));
    const MediaSample picture = MediaSample::bgraFrame(width, height, static_cast<std::size_t>(width) * 4,
                                                       ColourPatches::bgra(), MediaTime::make(1500, 15),
                                                       MediaTime::make(1, 15));
    for (int index = 0; index < 30; ++index) {
        // The writer takes a frame only while its queue has room; a test
        // feeds far faster than a capture source, so it waits for room
        // rather than see frames dropped.
        while (!writer.isReadyForMoreMediaData()) {
            ASSERT_NE(writer.status(), MovieWriter::Status::failed) << writer.error().value_or("");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(writer.append(picture.retimed(MediaTime::make(1500 + index, 15), MediaTime::make(1, 15))));
    }
    writer.markAsFinished();
    writer.endSession(MediaTime::make(1530, 15));
    std::promise<void> finished;
    writer.finishWriting([&] { finished.set_value(); });
    finished.get_future().wait();
    ASSERT_EQ(writer.status(), MovieWriter::Status::completed) << writer.error().value_or("");
}

void writeWith(ColourPatches::Encoding encoding, const fs::path& file) {
    ColourPatches::writeSegment(file, encoding, 2);
}

TEST(ArchivePosterFrameColours, PatchesComeBackAsTheSourcePictureInEveryMatrixAndRange) {
    // name | how the segment is written
    const struct {
        const char* name;
        std::function<void(const fs::path&)> write;
    } segments[] = {
        {"recorder-writer", recordWithTheMovieWriter},
        {"bt709-limited", [](const fs::path& file) { writeWith(ColourPatches::Encoding::bt709Limited, file); }},
        {"bt709-full", [](const fs::path& file) { writeWith(ColourPatches::Encoding::bt709Full, file); }},
        {"bt601-untagged", [](const fs::path& file) { writeWith(ColourPatches::Encoding::bt601Untagged, file); }},
    };
    test::TemporaryFolder folder;
    for (const auto& segment : segments) {
        SCOPED_TRACE(segment.name);
        const fs::path file = folder.path() / (std::string(segment.name) + ".mov");
        segment.write(file);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        const std::optional<QImage> poster =
            ArchivePosterFrame::make(file, 1, QSize(ColourPatches::width(), ColourPatches::height()));
        ASSERT_TRUE(poster);
        ASSERT_EQ(poster->size(), QSize(ColourPatches::width(), ColourPatches::height()));
        poster->save(QString::fromStdString(
            test::testArtifact(std::string("poster-colours-") + segment.name + ".png").string()));
        const QImage rgb = poster->convertToFormat(QImage::Format_RGB888);
        const std::span<const std::uint8_t> pixels(rgb.constBits(), static_cast<std::size_t>(rgb.sizeInBytes()));
        const ColourPatches::Layout layout{static_cast<std::size_t>(rgb.bytesPerLine())};
        EXPECT_THAT(ColourPatches::mismatches(pixels, layout, tolerance), ::testing::IsEmpty());
    }
}

} // namespace
} // namespace mirvak
