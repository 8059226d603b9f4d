/*
 * Checks how a meeting's recorded segments become tracks of clips on one timeline, using real
 * movie files. The fixture's segment writes a file with ffmpeg and returns its record; build then
 * puts the records into a meeting on the same folder and composes it, so the files have to be
 * written before build runs. The tests cover the choice of sources, positions and holes, lengths
 * taken from files, overlaps at seams and files that must be refused. The last test reads single
 * files through MediaAsset.
 */
#include "Mirvak/catalog/PlaybackComposition.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/DomainError.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace mirvak {
namespace {

using Type = MediaAsset::MediaType;

// Writes a one-track QuickTime movie of `seconds` of black H.264 video
// (15 frames per second) or AAC silence, encoded by the ffmpeg tool as our
// segment writer would.
void writeMovie(const std::filesystem::path& file, Type type, double seconds) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    const std::string length = std::to_string(seconds);
    if (type == Type::video) {
        options.arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=32x18:r=15:d=" + length,
                             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mov", file.string()};
    } else {
        options.arguments = {"-v", "error", "-y", "-f", "lavfi", "-i",
                             "anullsrc=r=48000:cl=mono", "-t", length, "-c:a", "aac", "-f", "mov", file.string()};
    }
    // ASSERT_TRUE leaves only writeMovie, so after a failed encode the calling test goes on
    // without a usable file; the first failure, with ffmpeg's own error text, is the one to read.
    ChildProcess::Output output = ChildProcess::run(options);
    ASSERT_TRUE(output.status.succeeded()) << output.standardError;
}

MediaTime seconds(double value) { return MediaTime::fromSeconds(value, PlaybackComposition::timescale); }

const Source video{"meeting_view", "Window", "video"};
const Source app{"application_audio", "Application", "audio"};
const Source micA{"mic/a", "Mic A", "microphone"};
const Source micB{"mic/b", "Mic B", "microphone"};

class PlaybackCompositionTest : public testing::Test {
protected:
    // A segment record with its file written: `fileSeconds` of media
    // (the recorded duration unless given).
    Segment segment(const std::string& id, const Source& source, double start, double duration,
                    std::optional<double> fileSeconds = std::nullopt, std::optional<Type> fileType = std::nullopt) {
        // The id is also the file name, and ffmpeg runs with -y, so a second segment with the same
        // id in one test would overwrite the first one's file.
        std::string file = id + ".mov";
        // The media type follows the source's kind unless fileType overrides it, which is how a
        // test gets an audio file recorded as video.
        Type type = fileType.value_or(source.kind == "video" ? Type::video : Type::audio);
        writeMovie(folder.path() / file, type, fileSeconds.value_or(duration));
        return Segment{.id = id, .sourceID = source.id, .file = file, .start = start, .duration = duration,
                       .bytes = 1, .sha256 = std::string(64, '0')};
    }

    PlaybackComposition build(std::vector<Source> sources, std::vector<Segment> segments,
                              std::optional<std::string> sourceID = std::nullopt) {
        Meeting meeting("Composition", 100.0, std::move(sources));
        meeting.segments = std::move(segments);
        return makePlaybackComposition(ArchiveEntry(folder.path(), meeting), sourceID);
    }

    static std::vector<std::string> trackIDs(const PlaybackComposition& composition) {
        std::vector<std::string> ids;
        for (const auto& track : composition.tracks) {
            ids.push_back(track.sourceID);
        }
        return ids;
    }

    test::TemporaryFolder folder;
};

TEST_F(PlaybackCompositionTest, NothingToPlayGivesAnEmptyComposition) {
    EXPECT_TRUE(build({}, {}).tracks.empty());
    PlaybackComposition onlyMicrophones = build({micA, micB}, {});
    // Microphones are taken only when chosen by id, and no id is given here.
    EXPECT_TRUE(onlyMicrophones.tracks.empty());
    EXPECT_EQ(onlyMicrophones.duration(), MediaTime::make(0, 1));
}

TEST_F(PlaybackCompositionTest, TakesVideoApplicationAudioAndAtMostTheChosenMicrophone) {
    std::vector<Source> sources{micA, video, app, micB};
    EXPECT_THAT(trackIDs(build(sources, {}, "mic/b")), testing::ElementsAre("meeting_view", "application_audio", "mic/b"));
    // An id that matches no source adds no microphone; there is no falling back to mic/a or mic/b.
    EXPECT_THAT(trackIDs(build(sources, {}, "mic/zzz")), testing::ElementsAre("meeting_view", "application_audio"));
    PlaybackComposition composition = build(sources, {});
    ASSERT_EQ(composition.tracks.size(), 2u);
    EXPECT_EQ(composition.tracks[0].mediaType, Type::video);
    EXPECT_EQ(composition.tracks[1].mediaType, Type::audio);
    EXPECT_TRUE(composition.tracks[0].clips.empty()) << "a source without segments keeps an empty track";
}

TEST_F(PlaybackCompositionTest, PlacesSegmentsAtTheirStartsWithHolesBetween) {
    // Listed out of order; the first starts after 5 s, then a 10 s pause.
    std::vector<Segment> segments{segment("S2", app, 16.0, 1.0), segment("S1", app, 5.0, 1.0)};
    PlaybackComposition composition = build({app}, segments);
    ASSERT_EQ(composition.tracks.size(), 1u);
    const auto& clips = composition.tracks[0].clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].file, folder.path() / "S1.mov");
    EXPECT_EQ(clips[0].position, seconds(5.0));
    EXPECT_EQ(clips[0].duration, seconds(1.0));
    EXPECT_EQ(clips[0].sourceStart, MediaTime::make(0, 1));
    EXPECT_EQ(clips[1].position, seconds(16.0));
    // The duration is the end of the last clip, 16 + 1 = 17 s, not the 2 s of media; the 5 s
    // before S1 count too.
    EXPECT_EQ(composition.duration(), seconds(17.0));
}

TEST_F(PlaybackCompositionTest, AllTracksShareTheMeetingTimeline) {
    std::vector<Segment> segments{segment("V", video, 0.0, 2.0), segment("A", app, 0.5, 1.0),
                                  segment("M", micA, 1.0, 2.5)};
    PlaybackComposition composition = build({video, app, micA}, segments, "mic/a");
    ASSERT_EQ(composition.tracks.size(), 3u);
    EXPECT_EQ(composition.tracks[1].clips.at(0).position, seconds(0.5));
    EXPECT_EQ(composition.tracks[2].duration(), seconds(3.5));
    // Video ends at 2 s, application audio at 0.5 + 1 = 1.5 s and the microphone at 1 + 2.5 = 3.5
    // s, and the latest end wins.
    EXPECT_EQ(composition.duration(), seconds(3.5));
}

TEST_F(PlaybackCompositionTest, FileShorterThanItsRecordContributesItsOwnLength) {
    PlaybackComposition composition = build({app}, {segment("S", app, 1.0, 2.0, 0.5)});
    EXPECT_EQ(composition.tracks[0].clips.at(0).duration, seconds(0.5));
    // The record says 2 s but the file has 0.5 s, so the clip ends at 1 + 0.5 = 1.5 s rather than
    // 3 s.
    EXPECT_EQ(composition.duration(), seconds(1.5));
}

struct SeamCase {
    const char* name;
    Source source;
    double firstDuration;
    std::optional<double> firstFileSeconds;
    double secondStart;
    std::optional<double> clippedTo; // absent: the overlap is refused
};

// Takes its parameter through WithParamInterface because the fixture is already a testing::Test;
// TestWithParam would bring in a second one.
class PlaybackCompositionSeam : public PlaybackCompositionTest, public testing::WithParamInterface<SeamCase> {};

TEST_P(PlaybackCompositionSeam, ToleratesOnlyAVideoFramesWorthOfOverlap) {
    // Audio is refused at 0.02 s of overlap. Video passes at 0.05 s and is refused at 0.1 s, while
    // a frame of the written files lasts 1/15 s, about 0.067 s. The overlap counts from the real
    // file length: a record of 1.2 s with a 1 s file, against a next start of 0.95 s, overlaps by
    // 0.05 s, not 0.25 s, and passes.
    const SeamCase& c = GetParam();
    std::vector<Segment> segments{segment("S1", c.source, 0.0, c.firstDuration, c.firstFileSeconds),
                                  segment("S2", c.source, c.secondStart, 1.0)};
    if (c.clippedTo) {
        PlaybackComposition composition = build({c.source}, segments, c.source.id);
        ASSERT_EQ(composition.tracks.at(0).clips.size(), 2u);
        // The first clip is cut to end where the second starts; the second keeps its position.
        EXPECT_EQ(composition.tracks[0].clips[0].duration, seconds(*c.clippedTo));
        EXPECT_EQ(composition.tracks[0].clips[1].position, seconds(c.secondStart));
    } else {
        try {
            // The source's own id is passed as the chosen one; without it the microphone case
            // would have no track and so no overlap to refuse.
            build({c.source}, segments, c.source.id);
            FAIL() << "overlap accepted";
        } catch (const DomainError& error) {
            EXPECT_EQ(error.domain(), "Mirvak");
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(error.description(), "Overlapping source segments; inspect original media.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackCompositionSeam,
    testing::Values(SeamCase{"videoSmallOverrunShortened", video, 1.05, {}, 1.0, 1.0},
                    SeamCase{"videoOverrunAfterFileLength", video, 1.2, 1.0, 0.95, 0.95},
                    SeamCase{"videoLargeOverrunRefused", video, 1.1, {}, 1.0, {}},
                    SeamCase{"audioAnyOverrunRefused", app, 1.02, {}, 1.0, {}},
                    SeamCase{"microphoneAnyOverrunRefused", micA, 1.02, {}, 1.0, {}},
                    SeamCase{"touchingIsFine", app, 1.0, {}, 1.0, 1.0}),
    [](const testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

TEST_F(PlaybackCompositionTest, SameStartIsTakenInIdOrderAndOverlapsUnlessEmpty) {
    EXPECT_THROW(build({app}, {segment("B", app, 0.0, 1.0), segment("A", app, 0.0, 1.0)}), DomainError);
    // C sorts before D and has no length, so it yields no clip and D follows at the same start.
    // With D first, C would start inside it.
    PlaybackComposition composition =
        build({app}, {segment("D", app, 0.0, 1.0), segment("C", app, 0.0, 0.0, 0.5)});
    ASSERT_EQ(composition.tracks[0].clips.size(), 1u);
    EXPECT_EQ(composition.tracks[0].clips[0].file, folder.path() / "D.mov");
}

TEST_F(PlaybackCompositionTest, RefusesUnsafeNamesAndFilesWithoutTheSourcesMedia) {
    Segment good = segment("G", video, 0.0, 1.0);
    // The link has a plain name and a valid movie behind it, so only its being a link can cause
    // the refusal.
    std::filesystem::create_symlink(folder.path() / "G.mov", folder.path() / "link.mov");
    for (std::string name : {"../G.mov", "sub/G.mov", "link.mov", "", ".."}) {
        Segment unsafe = good;
        unsafe.file = name;
        try {
            build({video}, {unsafe});
            ADD_FAILURE() << "accepted " << name;
        } catch (const DomainError& error) {
            EXPECT_EQ(error.domain(), DomainError::fileRead) << name;
            EXPECT_EQ(error.code(), DomainError::fileReadInvalidFileName) << name;
        }
    }
    Segment audioOnly = segment("AudioForVideo", video, 0.0, 1.0, std::nullopt, Type::audio);
    try {
        build({video}, {audioOnly});
        ADD_FAILURE() << "accepted an audio file for video";
    } catch (const DomainError& error) {
        // The file is a sound movie in itself, only without the video track its source needs.
        EXPECT_EQ(error.code(), DomainError::fileReadCorruptFile);
    }
    Segment missing = good;
    missing.file = "missing.mov";
    EXPECT_THROW(build({video}, {missing}), Error);
}

TEST(MediaAsset, ReadsTracksAndProvesPlayability) {
    test::TemporaryFolder folder;
    writeMovie(folder.path() / "v.mov", Type::video, 0.4);
    MediaAsset asset = MediaAsset::load(folder.path() / "v.mov");
    ASSERT_EQ(asset.tracks().size(), 1u);
    EXPECT_EQ(asset.tracks()[0].mediaType, Type::video);
    EXPECT_EQ(asset.tracks()[0].codecName, "h264");
    // 0.4 s at 15 frames per second is exactly 6 frames, so the length needs no rounding: 24000 /
    // 60000.
    EXPECT_EQ(asset.duration(), MediaTime::fromSeconds(0.4, 60000));
    EXPECT_TRUE(asset.isPlayable());
    EXPECT_TRUE(asset.tracks(Type::audio).empty());

    // One path exists but holds no movie and the other does not exist; both must fail in load,
    // before a track can be asked for.
    std::ofstream(folder.path() / "text.mov") << "not a movie";
    EXPECT_THROW(MediaAsset::load(folder.path() / "text.mov"), Error);
    EXPECT_THROW(MediaAsset::load(folder.path() / "absent.mov"), Error);
}

} // namespace
} // namespace mirvak
