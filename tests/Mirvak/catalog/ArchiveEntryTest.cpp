/*
 * Checks the figures an ArchiveEntry derives from a meeting's segments and sources: duration,
 * media bytes, and whether there is saved video or audio. Each table row supplies segments and the
 * expected figures, and one parameterized test builds the entry and compares them.
 */
#include "Mirvak/catalog/ArchiveEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

// Rows vary just these four values; the remaining fields are the same fixed filler for every
// segment.
Segment segment(std::string sourceID, double start, double duration, std::int64_t bytes) {
    return Segment{.id = "S", .sourceID = std::move(sourceID), .file = "f.mov", .start = start,
                   .duration = duration, .bytes = bytes, .sha256 = std::string(64, 'a')};
}

struct EntryCase {
    const char* name;
    std::vector<Segment> segments;
    double duration;
    std::int64_t bytes;
    bool video;
    bool audio;
};

class ArchiveEntryFigures : public testing::TestWithParam<EntryCase> {};

TEST_P(ArchiveEntryFigures, ComeFromTheManifestAlone) {
    const EntryCase& c = GetParam();
    // The source "meeting_view" is listed twice with different kinds. The first one counts, so its
    // segments are video and not audio.
    Meeting meeting("Figures", 10.0,
                    {{"meeting_view", "Window", "video"}, {"application_audio", "App", "audio"},
                     {"mic/a", "Mic", "microphone"}, {"meeting_view", "Duplicate", "audio"}});
    meeting.segments = c.segments;
    ArchiveEntry entry("/library/meeting", meeting);
    EXPECT_EQ(entry.directory, "/library/meeting");
    EXPECT_EQ(entry.id(), meeting.id());
    EXPECT_DOUBLE_EQ(entry.durationSeconds, c.duration);
    EXPECT_EQ(entry.totalMediaBytes, c.bytes);
    EXPECT_EQ(entry.hasSavedVideo, c.video);
    EXPECT_EQ(entry.hasSavedAudio, c.audio);
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const std::int64_t maximum = std::numeric_limits<std::int64_t>::max();

// Duration is the latest segment end: 0 + 30 and 100 + 5 give 105, not the sum 35. Segments with a
// NaN, negative or infinite time add nothing to it, but their bytes still count, 3 × 7 = 21. Saved
// media needs both bytes and a duration above zero, and a byte sum past the maximum stays at the
// maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveEntryFigures,
    testing::Values(
        EntryCase{"noSegments", {}, 0, 0, false, false},
        EntryCase{"latestEndNotSum", {segment("mic/a", 0, 30, 10), segment("mic/a", 100, 5, 20)}, 105, 30, false, true},
        EntryCase{"firstSourceKindWins", {segment("meeting_view", 0, 1, 5)}, 1, 5, true, false},
        EntryCase{"applicationAudio", {segment("application_audio", 2, 1, 5)}, 3, 5, false, true},
        EntryCase{"unknownSourceIsNoMedia", {segment("gone", 0, 4, 5)}, 4, 5, false, false},
        EntryCase{"emptyFilesAreNotSavedMedia", {segment("meeting_view", 0, 1, 0), segment("mic/a", 0, 0, 9)}, 1, 9,
                  false, false},
        EntryCase{"unusableTimesStillCountBytes",
                  {segment("meeting_view", nan, 1, 7), segment("mic/a", -1, 1, 7), segment("mic/a", 1, INFINITY, 7)},
                  0, 21, false, false},
        EntryCase{"negativeBytesIgnored", {segment("mic/a", 0, 1, -50), segment("mic/a", 1, 1, 8)}, 2, 8, false, true},
        EntryCase{"bytesSaturate", {segment("mic/a", 0, 1, maximum), segment("mic/a", 1, 1, 1)}, 2, maximum, false,
                  true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
