// Compositions laid out as libmpv timelines: the EDL text of each stream
// and the audio graph, with fillers named by format.

#include "Mirvak/catalog/PlaybackTimeline.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace mirvak::test {
namespace {

using Clip = PlaybackComposition::Clip;
using Track = PlaybackComposition::Track;
using MediaType = MediaAsset::MediaType;

MediaTime at(double seconds) {
    return MediaTime::fromSeconds(seconds, PlaybackComposition::timescale);
}

MediaAsset::Track audio(int channels, const char* codec = "aac") {
    MediaAsset::Track track;
    track.mediaType = MediaType::audio;
    track.codecName = codec;
    track.sampleRate = 48000;
    track.channelCount = channels;
    return track;
}

MediaAsset::Track video(int width = 640, int height = 360) {
    MediaAsset::Track track;
    track.mediaType = MediaType::video;
    track.codecName = "h264";
    track.width = width;
    track.height = height;
    track.frameRate = 5;
    return track;
}

Clip clip(const std::string& file, double position, double duration, MediaAsset::Track format) {
    // Clip takes its times as start in the file, duration, then position, while this helper takes
    // position before duration. Each clip plays its file from 0, hence start=0.000000 in the EDL
    // lines below.
    return Clip{file, at(0), at(duration), at(position), std::move(format)};
}

Track track(const std::string& source, MediaType type, std::vector<Clip> clips) {
    return Track{source, type, std::move(clips)};
}

PlaybackTimeline::Fillers fillers() {
    PlaybackTimeline::Fillers result;
    // A filler lasts 30 s and longer holes repeat it. In the case with holes, v1 ends at 2 + 3 = 5
    // s and v2 starts at 40 s, so the 35 s between them become parts of 30 and 5 s.
    result.length = 30;
    // The name carries the format, so the expected text shows which filler was asked for: s48000-1
    // is mono silence at 48000 Hz.
    result.silence = [](int rate, int channels) { return fmt::format("/c/s{}-{}.mov", rate, channels); };
    result.black = [](int width, int height, double fps) { return fmt::format("/c/b{}x{}-{}.mov", width, height, fps); };
    return result;
}

struct TimelineCase {
    const char* name;
    std::vector<Track> tracks;
    std::string url;
    std::string graph;
    bool hasVideo;
};

class PlaybackTimelineTest : public testing::TestWithParam<TimelineCase> {};

TEST_P(PlaybackTimelineTest, LaysOutStreamsAndGraph) {
    const TimelineCase& row = GetParam();
    // In the mono and stereo case the mic track becomes two streams, both 20 s long: one has 8 s
    // of mono and 12 s of silence, the other 8 s of silence and 12 s of stereo. The fillers keep
    // each stream in one format and its clips at their positions.
    const PlaybackTimeline timeline = PlaybackTimeline::make(PlaybackComposition{row.tracks}, fillers());
    // Each path follows its length between percent signs: /m/a1.mov has 9 characters, so %9%.
    // Commas, semicolons and percent signs inside a path are then read as part of it and need no
    // escaping.
    EXPECT_EQ(timeline.url, row.url);
    // No audio stream gives an empty graph, one is passed on by anull, and three are mixed by
    // amix, where normalize=0 keeps each input at its own level.
    EXPECT_EQ(timeline.audioGraph, row.graph);
    EXPECT_EQ(timeline.hasVideo, row.hasVideo);
}

// Stream headers that let parts be opened late, when playback reaches them. This one has to match
// the defaults of video(). The expected text has no such header when the frame size changes within
// a stream or the codec is opus. Both strings must stay above cases, which is built from them at
// program start in the order of definition.
const std::string delayVideo = "!delay_open,media_type=video,codec=h264,w=640,h=360,fps=5";
// The channel count is not in the header, so mono and stereo streams share this text.
const std::string delayAudio = "!delay_open,media_type=audio,codec=aac,samplerate=48000";

// name, tracks, EDL, audio graph, has video
const TimelineCase cases[] = {
    {"OneAudioSource",
     {track("app", MediaType::audio, {clip("/m/a1.mov", 0, 10, audio(2)), clip("/m/a2.mov", 10, 5, audio(2))})},
     "edl://!new_stream;" + delayAudio +
         ";%9%/m/a1.mov,start=0.000000,length=10.000000;%9%/m/a2.mov,start=0.000000,length=5.000000",
     "[aid1] anull [ao]",
     false},
    {"MonoThenStereoRunsAreTwoStreamsFilledWithTheirOwnSilence",
     {track("app", MediaType::audio, {clip("/m/a.mov", 0, 20, audio(2))}),
      track("mic", MediaType::audio, {clip("/m/m1.mov", 0, 8, audio(1)), clip("/m/m2.mov", 8, 12, audio(2))})},
     "edl://!new_stream;" + delayAudio + ";%8%/m/a.mov,start=0.000000,length=20.000000" + ";!new_stream;" +
         delayAudio + ";%9%/m/m1.mov,start=0.000000,length=8.000000;%15%/c/s48000-1.mov,start=0.000000,length=12.000000" +
         ";!new_stream;" + delayAudio +
         ";%15%/c/s48000-2.mov,start=0.000000,length=8.000000;%9%/m/m2.mov,start=0.000000,length=12.000000",
     "[aid1] [aid2] [aid3] amix=inputs=3:normalize=0 [ao]",
     false},
    {"HolesAreFilledAndLongOnesRepeatTheFiller",
     {track("screen", MediaType::video, {clip("/m/v1.mov", 2, 3, video()), clip("/m/v2.mov", 40, 5, video())}),
      track("app", MediaType::audio, {clip("/m/a1.mov", 0, 5, audio(2)), clip("/m/a2.mov", 40, 5, audio(2))})},
     "edl://!new_stream;" + delayVideo +
         ";%17%/c/b640x360-5.mov,start=0.000000,length=2.000000;%9%/m/v1.mov,start=0.000000,length=3.000000"
         ";%17%/c/b640x360-5.mov,start=0.000000,length=30.000000;%17%/c/b640x360-5.mov,start=0.000000,length=5.000000"
         ";%9%/m/v2.mov,start=0.000000,length=5.000000;!new_stream;" +
         delayAudio +
         ";%9%/m/a1.mov,start=0.000000,length=5.000000;%15%/c/s48000-2.mov,start=0.000000,length=30.000000"
         ";%15%/c/s48000-2.mov,start=0.000000,length=5.000000;%9%/m/a2.mov,start=0.000000,length=5.000000",
     "[aid1] anull [ao]",
     true},
    {"VideoWithoutAudio",
     {track("screen", MediaType::video, {clip("/m/v.mov", 0, 4, video())}), track("app", MediaType::audio, {})},
     "edl://!new_stream;" + delayVideo + ";%8%/m/v.mov,start=0.000000,length=4.000000",
     "",
     true},
    {"AFrameSizeChangeOpensEveryPartAtLoad",
     {track("screen", MediaType::video, {clip("/m/v1.mov", 0, 4, video()), clip("/m/v2.mov", 4, 4, video(1280, 720))})},
     "edl://!new_stream;%9%/m/v1.mov,start=0.000000,length=4.000000;%9%/m/v2.mov,start=0.000000,length=4.000000",
     "",
     true},
    {"PathsWithSeparatorsAreLengthPrefixed",
     {track("app", MediaType::audio, {clip("/lib/a,b:c%d'e;f[g]/x.mov", 0, 1, audio(2))})},
     "edl://!new_stream;" + delayAudio + ";%25%/lib/a,b:c%d'e;f[g]/x.mov,start=0.000000,length=1.000000",
     "[aid1] anull [ao]",
     false},
    {"AnotherCodecIsOpenedAtLoad",
     {track("app", MediaType::audio, {clip("/m/a.mov", 0, 2, audio(2, "opus"))})},
     "edl://!new_stream;%8%/m/a.mov,start=0.000000,length=2.000000",
     "[aid1] anull [ao]",
     false},
    {"NothingToPlay", {track("app", MediaType::audio, {})}, "", "", false},
};

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Compositions, PlaybackTimelineTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

// A capture's first frame lands a moment after the meeting's start; the
// timeline says where, so that a player can open on it instead of black.
TEST(PlaybackTimelineFirstPictureTest, IsWhereTheEarliestVideoClipStarts) {
    // The audio starts at 0 in each row, so a first picture of 0.32 or 0.25 can only come from the
    // video clips.
    const Track app = track("app", MediaType::audio, {clip("/m/a.mov", 0, 10, audio(2))});
    // name, tracks, first picture
    const struct {
        const char* name;
        std::vector<Track> tracks;
        double firstPicture;
    } rows[] = {
        {"late first frame", {track("screen", MediaType::video, {clip("/m/v.mov", 0.32, 9, video())}), app}, 0.32},
        {"from the start", {track("screen", MediaType::video, {clip("/m/v.mov", 0, 9, video())}), app}, 0},
        {"a later stretch after a pause",
         {track("screen", MediaType::video, {clip("/m/v1.mov", 0.25, 3, video()), clip("/m/v2.mov", 6, 3, video())}),
          app},
         0.25},
        {"no video", {app}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // With video clips at 0.25 and 6 the earlier one counts; without video the answer is 0.
        EXPECT_DOUBLE_EQ(PlaybackTimeline::make(PlaybackComposition{row.tracks}, fillers()).firstPicture,
                         row.firstPicture);
    }
}

TEST(PlaybackTimelineDurationTest, IsTheCompositionsAndZeroWithoutMedia) {
    const Track app = track("app", MediaType::audio, {clip("/m/a.mov", 3, 4.5, audio(2))});
    // The hole before the clip counts: 3 + 4.5 = 7.5 s.
    EXPECT_DOUBLE_EQ(PlaybackTimeline::make(PlaybackComposition{{app}}, fillers()).duration, 7.5);
    EXPECT_DOUBLE_EQ(PlaybackTimeline::make(PlaybackComposition{}, fillers()).duration, 0);
}

} // namespace
} // namespace mirvak::test
