/*
 * Checks how a clip plan, given in seconds, becomes an assembly of insertions and gaps, counted in
 * ticks. Tests that need a whole assembly build a plan with small helpers, pass it to
 * ClipAssembly::make with a scripted probe in place of real media, and compare the tracks, video
 * settings, fade length or thrown error. The others call the size, frame rate and fade
 * calculations directly. The script must be filled before make runs, since a file it lacks makes
 * the probe throw.
 */
#include "MirvakCore/artifacts/ClipAssembly.h"

#include "MirvakCore/artifacts/ClipExportError.h"
#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Range = ClipAssembly::Range;
using MediaKind = ClipAssembly::MediaKind;
using Insertion = ClipAssembly::Insertion;

// The expected values rest on 60000 ticks per second: 0.05 s comes out as 3000 and 0.03 s as 1800.
// Changing the tick means recomputing those literals.
constexpr std::int64_t second = ClipAssembly::ticksPerSecond;

// A probe answering from a script: per file, the range of its audio and
// video tracks (ticks) and the video's format; a file it does not know
// cannot be read.
class ScriptedProbe : public ClipAssembly::Probe {
public:
    struct File {
        // A Range is a start and a length, not an end: {second / 2, 3 * second} runs from 0.5 s to
        // 3.5 s. An empty optional is a missing track.
        std::optional<Range> audio;
        std::optional<Range> video;
        ClipAssembly::VideoFormat format{1280, 720, 0, 30};
    };

    std::optional<Range> trackRange(const fs::path& file, MediaKind kind) override {
        // Counted before the lookup, so a probe that then throws counts too. videoFormat leaves
        // the counter alone.
        ++probes;
        const auto found = files.find(file.filename().string());
        if (found == files.end()) {
            throw std::runtime_error("no such file");
        }
        return kind == MediaKind::video ? found->second.video : found->second.audio;
    }
    ClipAssembly::VideoFormat videoFormat(const fs::path& file) override {
        return files.at(file.filename().string()).format;
    }

    std::map<std::string, File> files;
    int probes = 0;
};

// The file name doubles as the segment id. The numbers are seconds: offset in the source, length,
// and place counted from the start of the clip.
ClipPiece piece(const std::string& file, double offset, double duration, double destination) {
    return ClipPiece{file, fs::path("/meeting") / file, offset, duration, destination};
}

// The range starts at 100, not 0, so mixing up recording time and clip time would show: a piece
// with destination 0 must still land at tick 0.
ClipPlan planOf(ClipFormat format, double duration, std::vector<ClipTrackPlan> tracks) {
    return ClipPlan{"M", format, {100, 100 + duration}, std::move(tracks)};
}

void noCancellation() {}

TEST(ClipAssemblyTest, PlacesPiecesWithGapsShiftsAndCuts) {
    ScriptedProbe probe;
    probe.files["a.mov"] = {Range{0, 10 * second}, Range{0, 10 * second}};
    probe.files["b.mov"] = {Range{0, 10 * second}, Range{0, 10 * second}};
    // A source track that starts late in its file and is shorter than the
    // segment claims.
    probe.files["short.mov"] = {Range{second / 2, 3 * second}, std::nullopt};
    probe.files["c.mov"] = {Range{0, 10 * second}, std::nullopt};

    // Columns: case name, pieces of one audio track, clip length, the
    // insertions and gaps expected.
    struct Case {
        const char* name;
        std::vector<ClipPiece> pieces;
        double duration;
        std::vector<Insertion> insertions;
        std::vector<Range> gaps;
    };
    // In the overlap row a.mov ends at 5 s but b.mov is due at 4.95 s, so b.mov loses its first
    // 3000 ticks, starts at 5 s and leaves 3000 ticks empty at the end. In the cut row the track
    // begins 0.5 s into its file, so offset 1 means 1.5 s, and 2 of the 5 seconds asked for
    // remain. The skipped b.mov would end at 5 s, where a.mov already ends, so nothing of it is
    // left.
    const std::vector<Case> cases = {
        {"gapAtTheStart",
         {piece("a.mov", 0, 8, 2)},
         10,
         {{"/meeting/a.mov", {0, 8 * second}, 2 * second}},
         {{0, 2 * second}}},
        {"overlapShiftedToTheCursor",
         {piece("a.mov", 0, 5, 0), piece("b.mov", 0, 5, 4.95)},
         10,
         {{"/meeting/a.mov", {0, 5 * second}, 0},
          {"/meeting/b.mov", {3000, 5 * second - 3000}, 5 * second}},
         {{10 * second - 3000, 3000}}},
        {"cutAtTheEndOfTheSource",
         {piece("short.mov", 1, 5, 0), piece("c.mov", 0, 2, 6)},
         8,
         {{"/meeting/short.mov", {second / 2 + second, 2 * second}, 0},
          {"/meeting/c.mov", {0, 2 * second}, 6 * second}},
         {{2 * second, 4 * second}}},
        {"zeroLengthSkipped",
         {piece("a.mov", 0, 5, 0), piece("b.mov", 0, 2, 3), piece("c.mov", 0, 5, 5)},
         10,
         {{"/meeting/a.mov", {0, 5 * second}, 0}, {"/meeting/c.mov", {0, 5 * second}, 5 * second}},
         {}},
        {"finalGap",
         {piece("a.mov", 0, 4, 0)},
         6,
         {{"/meeting/a.mov", {0, 4 * second}, 0}},
         {{4 * second, 2 * second}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const ClipPlan plan =
            planOf(ClipFormat::audio, item.duration, {{"application_audio", ClipTrackRole::applicationAudio, item.pieces}});
        const ClipAssembly assembly = ClipAssembly::make(plan, probe, noCancellation);
        EXPECT_EQ(assembly.duration, ClipAssembly::ticks(item.duration));
        ASSERT_EQ(assembly.tracks.size(), 1u);
        EXPECT_EQ(assembly.tracks[0].kind, MediaKind::audio);
        EXPECT_EQ(assembly.tracks[0].insertions, item.insertions);
        EXPECT_EQ(assembly.tracks[0].gaps, item.gaps);
        EXPECT_FALSE(assembly.video) << "no video for an audio clip";
    }
}

// v.mov fills 2 to 6 s and w.mov 7 to 9 s of a 10 s clip, which leaves three gaps. Size and rate
// follow v.mov, made even and rounded, while w.mov's 640x480 at 15 is ignored.
TEST(ClipAssemblyTest, VideoSettingsComeFromTheFirstVideoPiece) {
    ScriptedProbe probe;
    probe.files["v.mov"] = {Range{0, 10 * second}, Range{0, 10 * second}, {1365, 767, 0, 29.97}};
    probe.files["w.mov"] = {Range{0, 10 * second}, Range{0, 10 * second}, {640, 480, 0, 15}};
    probe.files["a.mov"] = {Range{0, 10 * second}, std::nullopt};
    const ClipPlan plan = planOf(ClipFormat::video, 10,
                                 {{"display", ClipTrackRole::video, {piece("v.mov", 0, 4, 2), piece("w.mov", 0, 2, 7)}},
                                  {"application_audio", ClipTrackRole::applicationAudio, {piece("a.mov", 0, 10, 0)}}});
    const ClipAssembly assembly = ClipAssembly::make(plan, probe, noCancellation);
    ASSERT_TRUE(assembly.video);
    EXPECT_EQ(*assembly.video, (ClipAssembly::VideoSettings{1364, 766, 30}));
    EXPECT_EQ(assembly.tracks[0].kind, MediaKind::video);
    EXPECT_EQ(assembly.tracks[0].gaps,
              (std::vector<Range>{{0, 2 * second}, {6 * second, second}, {9 * second, second}}));
    EXPECT_EQ(assembly.tracks[1].gaps, std::vector<Range>{});
}

// ClipPlanner yields such a plan when the recorded video lies outside the chosen range, as its
// videoOutsideTheRangeDropped row shows, so make must accept it.
TEST(ClipAssemblyTest, AVideoPlanWithoutVideoHasNoVideoSettings) {
    ScriptedProbe probe;
    probe.files["a.mov"] = {Range{0, 10 * second}, std::nullopt};
    const ClipPlan plan =
        planOf(ClipFormat::video, 5, {{"application_audio", ClipTrackRole::applicationAudio, {piece("a.mov", 0, 5, 0)}}});
    const ClipAssembly assembly = ClipAssembly::make(plan, probe, noCancellation);
    EXPECT_FALSE(assembly.video);
    ASSERT_EQ(assembly.tracks.size(), 1u);
}

TEST(ClipAssemblyTest, RenderSizes) {
    // Columns: case name, width, height, rotation, rendered width and height.
    struct Case {
        const char* name;
        double width, height, rotation;
        int renderedWidth, renderedHeight;
    };
    // The turn comes first, then the fit into 1920x1080, then rounding down to even sides. For
    // 1280x720 turned by 270 that is 720x1280, scaled by 1080/1280 to 607.5x1080, then 606x1080.
    // Small sizes are not enlarged, but a side never drops below 2.
    const std::vector<Case> cases = {
        {"evenKept", 1366, 768, 0, 1366, 768},
        {"oddRoundedDown", 1365, 767, 0, 1364, 766},
        {"tinyBecomesTwo", 1, 1, 0, 2, 2},
        {"quarterTurnSwaps", 640, 360, 90, 360, 640},
        {"turnedThenFitted", 1280, 720, 270, 606, 1080},
        {"threeQuarterTurnSwaps", 600, 400, -90, 400, 600},
        {"halfTurnKeeps", 600, 400, 180, 600, 400},
        {"fourKFitted", 3840, 2160, 0, 1920, 1080},
        {"qhdFitted", 2560, 1440, 0, 1920, 1080},
        {"tallFittedByHeight", 1080, 1920, 0, 606, 1080},
        {"ultraWideFittedByWidth", 3840, 1080, 0, 1920, 540},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto size = ClipAssembly::renderSize(item.width, item.height, item.rotation);
        EXPECT_EQ(size.width, item.renderedWidth);
        EXPECT_EQ(size.height, item.renderedHeight);
    }
}

TEST(ClipAssemblyTest, FrameRates) {
    // Columns: nominal rate, frames per second.
    const std::vector<std::pair<double, int>> cases = {
        {29.97, 30},
        {23.976, 24},
        {59.94, 60},
        {120, 60},
        {2.5, 3},
        {0, 30},
        {0.5, 30},
        {std::numeric_limits<double>::quiet_NaN(), 30},
        {std::numeric_limits<double>::infinity(), 30},
        {1, 1},
    };
    for (const auto& [rate, fps] : cases) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(ClipAssembly::framesPerSecond(rate), fps);
    }
}

// The fade is 0.03 s or a quarter of the clip, whichever is shorter. A quarter of 1 s is 0.25 s,
// so 1800 ticks win; a quarter of 0.1 s is 0.025 s, or 1500 ticks.
TEST(ClipAssemblyTest, FadesAreAQuarterOfAShortClipAtMost) {
    EXPECT_EQ(ClipAssembly::fadeFor(second), 1800) << "0.03 s for a 1-second clip";
    EXPECT_EQ(ClipAssembly::fadeFor(second / 10), 1500) << "a quarter of 0.1 s";
    ScriptedProbe probe;
    probe.files["a.mov"] = {Range{0, 10 * second}, std::nullopt};
    const ClipPlan plan =
        planOf(ClipFormat::audio, 1, {{"application_audio", ClipTrackRole::applicationAudio, {piece("a.mov", 0, 1, 0)}}});
    EXPECT_EQ(ClipAssembly::make(plan, probe, noCancellation).fadeLength, 1800);
}

TEST(ClipAssemblyTest, UnreadableFilesAreNamed) {
    ScriptedProbe probe;
    probe.files["audio-only.mov"] = {Range{0, 10 * second}, std::nullopt};
    // Columns: case name, the plan's track, the file named.
    const std::vector<std::tuple<const char*, ClipTrackPlan, std::string>> cases = {
        {"noTrackOfTheKind", {"display", ClipTrackRole::video, {piece("audio-only.mov", 0, 5, 0)}}, "audio-only.mov"},
        {"probeFails", {"application_audio", ClipTrackRole::applicationAudio, {piece("missing.mov", 0, 5, 0)}}, "missing.mov"},
    };
    for (const auto& [name, track, file] : cases) {
        SCOPED_TRACE(name);
        try {
            ClipAssembly::make(planOf(ClipFormat::video, 5, {track}), probe, noCancellation);
            ADD_FAILURE() << "assembled";
        } catch (const ClipExportError& error) {
            EXPECT_EQ(error, ClipExportError::unreadableMedia(file));
            EXPECT_EQ(error.description(), "The original media file " + file + " could not be read.");
        }
    }
}

TEST(ClipAssemblyTest, CancellationIsCheckedBeforeEachPiece) {
    ScriptedProbe probe;
    probe.files["a.mov"] = {Range{0, 10 * second}, std::nullopt};
    const ClipPlan plan = planOf(ClipFormat::audio, 10,
                                 {{"application_audio", ClipTrackRole::applicationAudio, {piece("a.mov", 0, 5, 0), piece("a.mov", 5, 5, 5)}}});
    // The third check throws when one piece has been probed, so the number depends on how many
    // checks make runs before that point. The CancellationError must leave make unchanged, not
    // wrapped as an unreadable file.
    int checks = 0;
    EXPECT_THROW(ClipAssembly::make(plan, probe,
                                    [&] {
                                        if (++checks == 3) {
                                            throw CancellationError();
                                        }
                                    }),
                 CancellationError);
    EXPECT_EQ(probe.probes, 1) << "stopped before the second piece was probed";
}

} // namespace
} // namespace mirvak
