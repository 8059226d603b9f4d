// An exported clip keeps its segments' colours: the re-encoded video
// carries the segment's colour tags, and the picture decoded by the ffmpeg
// program (which follows the tags, as players do) shows the source
// picture's patches within a few levels. Untagged, a BT.709 clip would be
// read as BT.601 (its red about 232); a scaler that took a full-range
// picture down to limited values under a full-range tag would wash it out.
#include "Mirvak/catalog/ClipExporter.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ColourPatches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The most a patch's channel may differ from the source picture's.
constexpr int tolerance = 4;

// The clip's frame at `seconds` as packed RGB, converted by the ffmpeg
// program as its tags say.
std::string decodedPicture(const fs::path& file, double seconds) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-ss", std::to_string(seconds), "-i",
                         file.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"};
    const ChildProcess::Output output = ChildProcess::run(options);
    if (!output.status.succeeded()) {
        throw std::runtime_error("ffmpeg failed: " + output.standardError);
    }
    return output.standardOutput;
}

TEST(ClipExporterColours, AClipCarriesItsSegmentsTagsAndShowsTheirColours) {
    // name | how the segment is written | the tags it and its clip carry
    const struct {
        const char* name;
        ColourPatches::Encoding encoding;
        ColourTags tags;
    } segments[] = {
        {"as-recorded", ColourPatches::Encoding::bt709Limited, {"bt709", "bt709", "bt709", "tv", "left"}},
        {"full-range", ColourPatches::Encoding::bt709Full, {"bt709", "bt709", "bt709", "pc", "left"}},
        {"untagged", ColourPatches::Encoding::bt601Untagged, {"unknown", "unknown", "unknown", "unknown", "left"}},
    };
    TemporaryFolder folder;
    for (const auto& row : segments) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        ColourPatches::writeSegment(folder.path() / (name + ".mov"), row.encoding, 4);
        ASSERT_EQ(ColourTags::of(folder.path() / (name + ".mov")), row.tags) << "the segment, as written";

        Meeting meeting("Colours", 0, {{"display", "Window", "video"}});
        Segment segment;
        segment.id = name;
        segment.sourceID = "display";
        segment.file = name + ".mov";
        segment.duration = 4;
        meeting.segments.push_back(segment);
        const ClipPlan plan = ClipPlanner::plan(meeting, folder.path(), {0.5, 3.5}, ClipFormat::video, std::nullopt);
        const fs::path clip = folder.path() / (name + ".mp4");
        ClipExporter::exportClip(plan, clip, {}, {});

        EXPECT_EQ(ColourTags::of(clip), row.tags) << "the clip";
        const std::string picture = decodedPicture(clip, 1.5);
        const std::span<const std::uint8_t> pixels(reinterpret_cast<const std::uint8_t*>(picture.data()),
                                                   picture.size());
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(ColourPatches::width()) * ColourPatches::height() * 3)
            << "the clip keeps the segment's size";
        const ColourPatches::Layout layout{static_cast<std::size_t>(ColourPatches::width()) * 3};
        EXPECT_THAT(ColourPatches::mismatches(pixels, layout, tolerance), ::testing::IsEmpty());
    }
}

} // namespace
} // namespace mirvak::test
