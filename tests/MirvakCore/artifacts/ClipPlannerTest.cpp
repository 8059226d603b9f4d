/*
 * Checks how a meeting's segments and a requested range become a clip plan, or which error refuses
 * them. The main table runs each row through ClipPlanner::plan and then through coveredRange,
 * which has to agree with it on the range. Smaller tables cover the error texts, the suggested
 * range and file name, and the parsing of typed times. Meetings are built in memory; a temporary
 * folder stands for the place of the media files.
 */
#include "MirvakCore/artifacts/ClipPlanner.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/ClipPlanError.h"
#include "MirvakCore/artifacts/ClipTimecode.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Kind = ClipPlanError::Kind;

// Comparisons with NaN are false, so a plain "end <= start" test would let it through. The tables
// use it as a range bound, a segment start and a duration to pin down what happens then.
const double nan = std::numeric_limits<double>::quiet_NaN();

Segment segment(const std::string& id, const std::string& source, double start, double duration,
                std::string file = {}) {
    Segment s;
    s.id = id;
    s.sourceID = source;
    // An empty name means the default, id plus ".mov". The check of fileURL in the main test
    // relies on that default.
    s.file = file.empty() ? id + ".mov" : std::move(file);
    s.start = start;
    s.duration = duration;
    return s;
}

Meeting meetingWith(std::vector<Segment> segments) {
    // The sources are fixed: one video, one audio and one microphone. A segment belongs to a
    // source by id, and a microphone choice must name a source of the microphone kind, so
    // "application_audio" is refused although it exists.
    Meeting meeting("Weekly sync", 0,
                    {{"display", "Window", "video"}, {"application_audio", "App", "audio"}, {"mic-1", "Mic", "microphone"}});
    meeting.segments = std::move(segments);
    return meeting;
}

// The piece a test expects: segment id, offset in the file, duration and
// destination, seconds.
struct ExpectedPiece {
    std::string segment;
    double offset;
    double duration;
    // Counted from the start of the planned range, not the requested one: when 0 to 60 is trimmed
    // to 5 to 50, the piece that begins at 5 s has destination 0.
    double destination;
};

// Columns: case name, segments, requested range, format, microphone id,
// then either the error expected or the plan's range and its tracks'
// pieces (by source id).
struct PlanCase {
    const char* name;
    std::vector<Segment> segments;
    ClipTimeRange range;
    ClipFormat format;
    std::optional<std::string> microphone;
    // When this is set, the planned range and the tracks of the row are not looked at.
    std::optional<ClipPlanError> error;
    ClipTimeRange planned;
    std::vector<std::pair<std::string, std::vector<ExpectedPiece>>> tracks;
};

ClipPlanError errorOf(Kind kind) { return ClipPlanError::of(kind); }

// Cuts the time from start to end into 10-second segments a0, a1 and so on, with a shorter last
// one if needed. steadyAudio(0, 60) gives a0 to a5, so second 10 is the start of a1.
std::vector<Segment> steadyAudio(double start, double end) {
    std::vector<Segment> segments;
    int index = 0;
    for (double at = start; at < end; at += 10, ++index) {
        segments.push_back(segment("a" + std::to_string(index), "application_audio", at, std::min(10.0, end - at)));
    }
    return segments;
}

// Appends without sorting, so a row can list segments out of track order; microphoneTrackLast puts
// the microphone first and still expects its track at the end.
std::vector<Segment> with(std::vector<Segment> segments, const std::vector<Segment>& more) {
    segments.insert(segments.end(), more.begin(), more.end());
    return segments;
}

// The bounds rows fix the order of the checks. An invalid range is reported even with no segments.
// The start is compared with the end of the recording before clamping: with no segments, 0 to 5 is
// outside, while -5 to 5 shrinks to nothing and is too short. Likewise 59.5 to 70 of a 60 s
// recording leaves 0.5 s, which is too short.
TEST(ClipPlannerTest, PlansOrRefusesTheRange) {
    const auto audio = ClipFormat::audio;
    const auto video = ClipFormat::video;
    // Video may overlap by 0.05 s but not 0.07 s, and the earlier piece is then cut where the next
    // begins: v0 gives 5 s, not 5.05. For audio 0.01 s is refused, while a millionth of a second
    // is ignored and stays in the piece. Trimming counts just the tracks in the clip: with a0 at 5
    // to 50 s and an unselected microphone at 0 to 60 s, the plan is 5 to 50. The length is
    // checked again after that, so 0.5 s of audio in a 60 s range is too short.
    const std::vector<PlanCase> cases = {
        // Bounds.
        {"emptyRange", steadyAudio(0, 60), {10, 10}, audio, {}, errorOf(Kind::invalidRange), {}, {}},
        {"endBeforeStart", steadyAudio(0, 60), {10, 5}, audio, {}, errorOf(Kind::invalidRange), {}, {}},
        {"notANumber", steadyAudio(0, 60), {nan, 5}, audio, {}, errorOf(Kind::invalidRange), {}, {}},
        {"invalidBeforeOutside", {}, {10, 5}, audio, {}, errorOf(Kind::invalidRange), {}, {}},
        {"noSegments", {}, {0, 5}, audio, {}, errorOf(Kind::outsideRecording), {}, {}},
        {"noSegmentsNegativeStart", {}, {-5, 5}, audio, {}, ClipPlanError::tooShort(1), {}, {}},
        {"startsAtTheEnd", steadyAudio(0, 60), {60, 65}, audio, {}, errorOf(Kind::outsideRecording), {}, {}},
        {"clampedBeforeTheLengthCheck", steadyAudio(0, 60), {59.5, 70}, audio, {}, ClipPlanError::tooShort(1), {}, {}},
        // Tolerances of the length limits.
        {"justUnderOneSecondPasses", steadyAudio(0, 60), {10, 10.9999995}, audio, {}, std::nullopt, {10, 10.9999995}, {{"application_audio", {{"a1", 0, 0.9999995, 0}}}}},
        {"wellUnderOneSecond", steadyAudio(0, 60), {10, 10.999}, audio, {}, ClipPlanError::tooShort(1), {}, {}},
        {"justOverThirtyMinutesPasses", steadyAudio(0, 2000), {0, 1800.0000005}, audio, {}, std::nullopt, {0, 1800.0000005}, {}},
        {"overThirtyMinutes", steadyAudio(0, 2000), {0, 1800.01}, audio, {}, ClipPlanError::tooLong(1800), {}, {}},
        // Tracks.
        {"videoWithoutVideoSegments", steadyAudio(0, 60), {0, 10}, video, {}, errorOf(Kind::videoUnavailable), {}, {}},
        {"videoOutsideTheRangeDropped",
         with(steadyAudio(0, 60), {segment("v0", "display", 40, 20)}),
         {0, 10},
         video,
         {},
         std::nullopt,
         {0, 10},
         {{"application_audio", {{"a0", 0, 10, 0}}}}},
        {"microphoneOfKindAudio", steadyAudio(0, 60), {0, 10}, audio, "application_audio", errorOf(Kind::microphoneUnavailable), {}, {}},
        {"microphoneUnknown", steadyAudio(0, 60), {0, 10}, audio, "mic-9", errorOf(Kind::microphoneUnavailable), {}, {}},
        {"emptyMicrophoneMeansNone", steadyAudio(0, 60), {0, 10}, audio, "", std::nullopt, {0, 10}, {{"application_audio", {{"a0", 0, 10, 0}}}}},
        {"microphoneTrackLast",
         with({segment("m0", "mic-1", 0, 60)}, steadyAudio(0, 60)),
         {5, 15},
         audio,
         "mic-1",
         std::nullopt,
         {5, 15},
         {{"application_audio", {{"a0", 5, 5, 0}, {"a1", 0, 5, 5}}}, {"mic-1", {{"m0", 5, 10, 0}}}}},
        {"noMediaInRange",
         {segment("m0", "mic-1", 0, 60), segment("a0", "application_audio", 50, 10)},
         {0, 20},
         audio,
         {},
         errorOf(Kind::noMediaInRange),
         {},
         {}},
        // Overlaps.
        {"videoOverlapOfAFifteenthTolerated",
         with(steadyAudio(0, 60), {segment("v0", "display", 0, 10.05), segment("v1", "display", 10, 10)}),
         {5, 15},
         video,
         {},
         std::nullopt,
         {5, 15},
         {{"display", {{"v0", 5, 5, 0}, {"v1", 0, 5, 5}}}, {"application_audio", {{"a0", 5, 5, 0}, {"a1", 0, 5, 5}}}}},
        {"videoOverlapTooLong",
         with(steadyAudio(0, 60), {segment("v0", "display", 0, 10.07), segment("v1", "display", 10, 10)}),
         {5, 15},
         video,
         {},
         errorOf(Kind::overlappingSegments),
         {},
         {}},
        {"overlapBeforeTheRangeAccepted",
         with(steadyAudio(0, 60), {segment("v0", "display", 0, 10.07), segment("v1", "display", 10, 10)}),
         {12, 18},
         video,
         {},
         std::nullopt,
         {12, 18},
         {{"display", {{"v1", 2, 6, 0}}}, {"application_audio", {{"a1", 2, 6, 0}}}}},
        {"audioOverlapRefused",
         {segment("a0", "application_audio", 0, 10.01), segment("a1", "application_audio", 10, 10)},
         {5, 15},
         audio,
         {},
         errorOf(Kind::overlappingSegments),
         {},
         {}},
        {"tinyOverlapIgnored",
         {segment("a0", "application_audio", 0, 10.000001), segment("a1", "application_audio", 10, 10)},
         {5, 15},
         audio,
         {},
         std::nullopt,
         {5, 15},
         {{"application_audio", {{"a0", 5, 5.000001, 0}, {"a1", 0, 5, 5}}}}},
        // Unusable segments are skipped; equal starts sort by id.
        {"unusableSegmentsSkipped",
         {segment("bad", "application_audio", nan, 10), segment("neg", "application_audio", -1, 5),
          segment("zero", "application_audio", 3, 0), segment("a0", "application_audio", 0, 20)},
         {0, 20},
         audio,
         {},
         std::nullopt,
         {0, 20},
         {{"application_audio", {{"a0", 0, 20, 0}}}}},
        // Unsafe files only matter where they contribute.
        {"unsafeFileContributing",
         {segment("a0", "application_audio", 0, 10, "../escape.mov"), segment("a1", "application_audio", 10, 10)},
         {5, 15},
         audio,
         {},
         ClipPlanError::unsafeMediaFile("../escape.mov"),
         {},
         {}},
        {"unsafeFileOutsideTheRange",
         {segment("a0", "application_audio", 0, 10, "../escape.mov"), segment("a1", "application_audio", 10, 10)},
         {12, 18},
         audio,
         {},
         std::nullopt,
         {12, 18},
         {{"application_audio", {{"a1", 2, 6, 0}}}}},
        // Trimming to the media.
        {"trimmedToTheMedia",
         {segment("a0", "application_audio", 5, 45), segment("m0", "mic-1", 0, 60)},
         {0, 60},
         audio,
         {},
         std::nullopt,
         {5, 50},
         {{"application_audio", {{"a0", 0, 45, 0}}}}},
        {"trimmedTooShort",
         {segment("a0", "application_audio", 10, 0.5), segment("m0", "mic-1", 0, 60)},
         {0, 60},
         audio,
         {},
         ClipPlanError::tooShort(1),
         {},
         {}},
        {"gapKeptBetweenPieces",
         {segment("a0", "application_audio", 0, 10), segment("a1", "application_audio", 20, 10)},
         {5, 25},
         audio,
         {},
         std::nullopt,
         {5, 25},
         {{"application_audio", {{"a0", 5, 5, 0}, {"a1", 0, 5, 15}}}}},
    };
    // Shared by the rows, none of which puts a file in it, so planning has to work for media that
    // is not on disk.
    test::TemporaryFolder folder;
    for (const PlanCase& item : cases) {
        SCOPED_TRACE(item.name);
        const Meeting meeting = meetingWith(item.segments);
        if (item.error) {
            try {
                ClipPlanner::plan(meeting, folder.path(), item.range, item.format, item.microphone);
                ADD_FAILURE() << "planned, expected " << item.error->description();
            } catch (const ClipPlanError& error) {
                EXPECT_EQ(error, *item.error) << error.description();
            }
            // The stretch the clip sheet shows reads the manifest alone: only
            // a file that is not safe to read still gives one.
            const auto covered = ClipPlanner::coveredRange(meeting, item.range, item.format, item.microphone);
            EXPECT_EQ(covered.has_value(), item.error->kind() == ClipPlanError::Kind::unsafeMediaFile);
            continue;
        }
        const ClipPlan plan = ClipPlanner::plan(meeting, folder.path(), item.range, item.format, item.microphone);
        EXPECT_EQ(ClipPlanner::coveredRange(meeting, item.range, item.format, item.microphone), plan.range);
        EXPECT_EQ(plan.meetingID, meeting.id());
        EXPECT_EQ(plan.format, item.format);
        EXPECT_DOUBLE_EQ(plan.range.start, item.planned.start);
        EXPECT_DOUBLE_EQ(plan.range.end, item.planned.end);
        if (item.tracks.empty()) {
            continue; // only the range matters for this row
        }
        // Fatal on a mismatch, because the loop indexes both lists. The order counts too: video,
        // then application audio, then the microphone.
        ASSERT_EQ(plan.tracks.size(), item.tracks.size());
        for (std::size_t t = 0; t < item.tracks.size(); ++t) {
            EXPECT_EQ(plan.tracks[t].sourceID, item.tracks[t].first);
            const auto& expected = item.tracks[t].second;
            ASSERT_EQ(plan.tracks[t].pieces.size(), expected.size()) << "track " << t;
            for (std::size_t p = 0; p < expected.size(); ++p) {
                const ClipPiece& piece = plan.tracks[t].pieces[p];
                EXPECT_EQ(piece.segmentID, expected[p].segment);
                // The tolerance must stay well below 1e-6, or the row that expects 5.000001 s
                // could no longer be told from one that expects 5.
                EXPECT_NEAR(piece.segmentOffset, expected[p].offset, 1e-9);
                EXPECT_NEAR(piece.duration, expected[p].duration, 1e-9);
                EXPECT_NEAR(piece.destination, expected[p].destination, 1e-9);
                // Holds because the segments that contribute to successful rows use the default
                // file name; a row with its own name there would need another check.
                EXPECT_EQ(piece.fileURL, folder.path() / (piece.segmentID + ".mov"));
            }
        }
    }
}

TEST(ClipPlannerTest, RefusesASegmentThatIsASymbolicLink) {
    test::TemporaryFolder folder;
    // The link carries the default name of segment a0 and sits inside the folder, so the name
    // alone gives no reason to refuse it. What has to be noticed is the link on disk.
    fs::create_symlink("/etc/hostname", folder.path() / "a0.mov");
    const Meeting meeting = meetingWith({segment("a0", "application_audio", 0, 10)});
    try {
        ClipPlanner::plan(meeting, folder.path(), {0, 10}, ClipFormat::audio, std::nullopt);
        ADD_FAILURE() << "planned a symbolic link";
    } catch (const ClipPlanError& error) {
        EXPECT_EQ(error.description(), "The original media file a0.mov cannot be read safely.");
    }
}

TEST(ClipPlannerTest, ErrorTexts) {
    // Columns: the error, its text.
    const std::vector<std::pair<ClipPlanError, std::string>> cases = {
        {ClipPlanError::tooShort(1), "Clips must be at least 1 second long."},
        {ClipPlanError::tooShort(30.4), "Clips must be at least 30 seconds long."},
        {ClipPlanError::tooLong(1800), "Clips can be at most 30 minutes long. Choose a shorter range."},
        {ClipPlanError::tooLong(60), "Clips can be at most 1 minute long. Choose a shorter range."},
        {ClipPlanError::tooLong(90), "Clips can be at most 90 seconds long. Choose a shorter range."},
        {ClipPlanError::unsafeMediaFile("x.mov"), "The original media file x.mov cannot be read safely."},
        {errorOf(Kind::invalidRange), "The clip must end after it starts."},
        {errorOf(Kind::outsideRecording), "The clip starts after the end of the recording."},
        {errorOf(Kind::microphoneUnavailable), "The selected microphone is not part of this meeting."},
        {errorOf(Kind::videoUnavailable), "This meeting has no recorded video. Export audio instead."},
        {errorOf(Kind::noMediaInRange), "No audio or video was recorded in this range."},
        {errorOf(Kind::overlappingSegments), "Original segments overlap in this range; inspect the original media."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.description(), text);
    }
}

TEST(ClipPlannerTest, SuggestsRanges) {
    // Columns: start, end, meeting duration, expected range.
    struct Case {
        double start, end, duration;
        ClipTimeRange range;
    };
    // A range that sticks out is moved, not cut: -30 to 30 becomes 0 to 60, and 2990 to 3050
    // becomes 2940 to 3000. It is cut when longer than 1800 s or than the meeting, and widened to
    // 1 s when empty. Reversed ends are swapped. A NaN start counts as 0, a NaN end as the start,
    // which gives 5 to 6, and a NaN duration yields an empty range.
    const std::vector<Case> cases = {
        {100, 100, 3000, {100, 101}},
        {-30, 30, 3000, {0, 60}},
        {2990, 3050, 3000, {2940, 3000}},
        {10, 20, 0.8, {0, 0.8}},
        {0, 7200, 10800, {0, 1800}},
        {30, 20, 3000, {20, 30}},
        {nan, 5, 3000, {0, 5}},
        {5, nan, 3000, {5, 6}},
        {5, 10, nan, {0, 0}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(testing::Message() << item.start << "…" << item.end << " of " << item.duration);
        EXPECT_EQ(ClipPlanner::suggestedRange(item.start, item.end, item.duration), item.range);
    }
}

TEST(ClipPlannerTest, SuggestsFileNames) {
    // Columns: title, start, format, file name.
    struct Case {
        std::string title;
        double start;
        ClipFormat format;
        std::string name;
    };
    // 119 x, a space and "yz", 122 characters in all. The expected name keeps just the x, so the
    // cut must fall before the y and leave no space at the end.
    const std::string longTitle = std::string(119, 'x') + " yz";
    // Times are rounded down: 754.6 s is 12m34s, and 3725 s is 1h02m because seconds are dropped
    // once there are hours. Negative and NaN starts count as 0. Slashes, backslashes, colons and
    // line breaks each become a dash, so "//" gives two. Leading dots and spaces go, and a title
    // with nothing left becomes "Meeting".
    const std::vector<Case> cases = {
        {"Weekly sync", 754.6, ClipFormat::video, "Weekly sync \u2013 12m34s.mp4"},
        {"a/b:c\\d", 5, ClipFormat::audio, "a-b-c-d \u2013 0m05s.m4a"},
        {"a//b", 0, ClipFormat::audio, "a--b \u2013 0m00s.m4a"},
        {"", 0, ClipFormat::audio, "Meeting \u2013 0m00s.m4a"},
        {"...", 0, ClipFormat::audio, "Meeting \u2013 0m00s.m4a"},
        {"  ..hidden  ", 0, ClipFormat::audio, "hidden \u2013 0m00s.m4a"},
        {"Line\nbreak", 3725, ClipFormat::video, "Line-break \u2013 1h02m.mp4"},
        {longTitle, -5, ClipFormat::audio, std::string(119, 'x') + " \u2013 0m00s.m4a"},
        {"Late", nan, ClipFormat::audio, "Late \u2013 0m00s.m4a"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.title);
        EXPECT_EQ(ClipPlanner::suggestedFilename(item.title, item.start, item.format), item.name);
    }
}

TEST(ClipTimecodeTest, ParsesWhatUsersType) {
    // Columns: text, seconds (none: refused).
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"75", 75},
        {"1:05", 65},
        {"1:5", 65},
        {"90:00", 5400},
        {"1:02:03", 3723},
        {"1:05.5", 65.5},
        {" \t1:05 ", 65},
        {"0", 0},
        {"1:60", {}},
        {"1:2:3:4", {}},
        {":30", {}},
        {"1:", {}},
        {"1.5:30", {}},
        {"-5", {}},
        {"1 :30", {}},
        {".", {}},
        {"1.2.3", {}},
        {"", {}},
        {"1:05\n", {}},
        {"+5", {}},
        {"1e3", {}},
        {"1:59.99", 119.99},
    };
    for (const auto& [input, seconds] : cases) {
        SCOPED_TRACE(input);
        const auto parsed = ClipTimecode::parse(input);
        // Fatal, so that the value below is not read from an empty result. It also ends the test
        // at the first such mismatch, and later rows do not run.
        ASSERT_EQ(parsed.has_value(), seconds.has_value());
        if (seconds) {
            EXPECT_DOUBLE_EQ(*parsed, *seconds);
        }
    }
}

} // namespace
} // namespace mirvak
