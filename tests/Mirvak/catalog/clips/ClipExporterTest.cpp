// Clips rendered from real segment files that the ffmpeg program made: a
// test picture at 1280 by 720 and 30 fps, a 440 Hz application track and an
// 880 Hz microphone, in 10-second segments with the middle ones left out.
// The results are judged by ffprobe and by decoding them with the ffmpeg
// program.

#include "Mirvak/catalog/ClipExporter.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/ClipExportError.h"
#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// decodedAudio writes this rate as text in its ffmpeg arguments, so the two must change together
// or stretch would cut at the wrong times.
constexpr int sampleRate = 48'000;

// Serves both to make media files, where the returned string is ignored, and to decode them, where
// standard output carries the raw samples or pixels. A failed run throws, so a segment that could
// not be made stops the suite's setup instead of showing up later as an odd measurement.
std::string run(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    const ChildProcess::Output output = ChildProcess::run(options);
    if (!output.status.succeeded()) {
        throw std::runtime_error("ffmpeg failed: " + output.standardError);
    }
    return output.standardOutput;
}

// The clip's audio decoded to interleaved 48 kHz stereo floats.
std::vector<float> decodedAudio(const fs::path& file) {
    const std::string bytes = run({"-i", file.string(), "-vn", "-f", "f32le", "-ac", "2", "-ar", "48000", "-"});
    // The division drops an incomplete last sample. The bytes are copied into floats rather than
    // read in place, since a string's buffer promises no float alignment.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The mean luma of the clip's frame at `seconds`.
double meanLuma(const fs::path& file, double seconds) {
    // With -ss before -i ffmpeg seeks in the input and then writes a single frame. The gray format
    // has one byte per pixel, so a 1280 by 720 frame gives 921,600 bytes.
    const std::string bytes = run({"-ss", std::to_string(seconds), "-i", file.string(), "-frames:v", "1", "-f",
                                   "rawvideo", "-pix_fmt", "gray", "-"});
    double sum = 0;
    // Plain char may be signed, and would then count pixels brighter than 127 as negative.
    for (unsigned char c : bytes) {
        sum += c;
    }
    // No frame at that time gives -1, a value that no real mean between 0 and 255 can take.
    return bytes.empty() ? -1 : sum / static_cast<double>(bytes.size());
}

// Cuts the samples between two times in seconds. The frame number is truncated before it is
// doubled, so a cut starts on a left-channel sample: 1 to 4 s takes the floats from 96,000 up to
// 384,000.
std::vector<float> stretch(const std::vector<float>& interleaved, double from, double to) {
    const auto first = static_cast<std::size_t>(from * sampleRate) * 2;
    // An end past the last sample is clamped, and a start at or past the end gives an empty
    // vector.
    const auto last = std::min(interleaved.size(), static_cast<std::size_t>(to * sampleRate) * 2);
    return first < last ? std::vector<float>(interleaved.begin() + static_cast<std::ptrdiff_t>(first),
                                             interleaved.begin() + static_cast<std::ptrdiff_t>(last))
                        : std::vector<float>();
}

// Segments made once for the whole suite: 30 s of each source, the middle
// 10 s left out.
class ClipExporterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TemporaryFolder();
        const fs::path meeting = folder_->path();
        // Index 0 stands for 0 to 10 s and index 2 for 20 to 30 s. No file is made for index 1,
        // which is the gap the tests look for.
        for (int index : {0, 2}) {
            const std::string n = std::to_string(index);
            run({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-c:v", "libx264", "-preset",
                 "ultrafast", "-pix_fmt", "yuv420p", (meeting / ("v" + n + ".mov")).string()});
            run({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-c:a", "aac",
                 (meeting / ("a" + n + ".mov")).string()});
            run({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=10", "-c:a", "aac",
                 (meeting / ("m" + n + ".mov")).string()});
        }
        // Silence, then a tone from 5.5 s on.
        run({"-f", "lavfi", "-i", "aevalsrc=if(gte(t\\,5.5)\\,sin(2*PI*440*t)\\,0):s=48000:d=10", "-c:a", "aac",
             (meeting / "onset.mov").string()});
    }
    // The folder is held by pointer so that it goes when the suite ends, after the last test that
    // reads the segments.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // Builds a new manifest on each call that matches the files of SetUpTestSuite: v0, a0, m0,
    // then v2, a2, m2. File names and durations must stay in step with that function.
    static Meeting meeting() {
        Meeting meeting("Clip source", 0,
                        {{"display", "Window", "video"}, {"application_audio", "App", "audio"}, {"mic-1", "Mic", "microphone"}});
        for (int index : {0, 2}) {
            const std::string n = std::to_string(index);
            for (const auto& [prefix, source] : {std::pair<std::string, std::string>{"v", "display"},
                                                 {"a", "application_audio"},
                                                 {"m", "mic-1"}}) {
                Segment segment;
                segment.id = prefix + n;
                segment.sourceID = source;
                segment.file = prefix + n + ".mov";
                // Index 2 starts at 20 s, so no segment of any source covers 10 to 20 s.
                segment.start = index * 10.0;
                segment.duration = 10;
                meeting.segments.push_back(segment);
            }
        }
        return meeting;
    }

    // The default directory is evaluated at each call, so it reads folder_ after the setup has
    // filled it. The microphone is named here, which is why the tests expect the 880 Hz tone
    // beside the 440 Hz one.
    static ClipPlan plan(ClipFormat format, ClipTimeRange range, const fs::path& directory = folder_->path()) {
        return ClipPlanner::plan(meeting(), directory, range, format, std::string("mic-1"));
    }

    fs::path destination(const std::string& name) const { return output_.path() / name; }

    static TemporaryFolder* folder_;
    // GoogleTest makes a new fixture object for each test, so each has its own empty output
    // folder. Several tests use the name clip.mp4, and an export onto an existing file is refused.
    TemporaryFolder output_;
};

TemporaryFolder* ClipExporterTest::folder_ = nullptr;

TEST_F(ClipExporterTest, VideoClipAcrossABoundaryAndAGap) {
    // 5 s to 25 s: the first segments' second half, the gap from 10 to 20 s
    // (5 to 15 s into the clip), the last segments' first half.
    const ClipPlan clip = plan(ClipFormat::video, {5, 25});
    ASSERT_EQ(clip.duration(), 20);
    const fs::path file = destination("clip.mp4");
    std::vector<double> progress;
    ClipExporter::exportClip(clip, file, [&](double value) { progress.push_back(value); }, {});

    const MediaProbe probe = MediaProbe::of(file);
    ASSERT_EQ(probe.streams.size(), 2u);
    // The order of the two streams is not taken for granted; whichever is the video decides which
    // one is the audio.
    const auto& video = probe.streams[0].codecType == "video" ? probe.streams[0] : probe.streams[1];
    const auto& audio = probe.streams[0].codecType == "video" ? probe.streams[1] : probe.streams[0];
    EXPECT_EQ(video.codecName, "h264");
    EXPECT_EQ(video.pixelFormat, "yuv420p");
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);
    EXPECT_EQ(audio.codecName, "aac");
    EXPECT_EQ(audio.sampleRate, sampleRate);
    EXPECT_EQ(audio.channels, 2);
    ASSERT_TRUE(video.duration && audio.duration);
    // The clip should have 600 frames at 30 fps. Half a frame of tolerance, about 17 ms, means
    // that one frame too many or too few fails.
    EXPECT_NEAR(*video.duration, clip.duration(), 1.0 / 30 / 2) << "every frame lasts 1/30 s";
    // The tolerance is one AAC frame of 1024 samples, about 21 ms.
    EXPECT_NEAR(*audio.duration, clip.duration(), 1024.0 / sampleRate);

    // Clip times are 5 s behind meeting times: 2, 10 and 18 s here are 7, 15 and 23 s of the
    // meeting.
    EXPECT_GT(meanLuma(file, 2), 40) << "the test picture before the gap";
    EXPECT_LT(meanLuma(file, 10), 20) << "black in the gap";
    EXPECT_GT(meanLuma(file, 18), 40) << "the test picture after the gap";

    const std::vector<float> samples = decodedAudio(file);
    // Each stretch keeps a second away from the ends of the clip and the edges of the gap, so that
    // fades and the codec's smearing around an edge do not count. In meeting time they are 6 to 9,
    // 11 to 19 and 21 to 24 s.
    const auto before = stretch(samples, 1, 4);
    const auto gap = stretch(samples, 6, 14);
    const auto after = stretch(samples, 16, 19);
    for (const auto& [name, part] : {std::pair<const char*, const std::vector<float>&>{"before", before},
                                     {"after", after}}) {
        SCOPED_TRACE(name);
        EXPECT_GT(toneAmplitude(part, 2, 0, sampleRate, 440), 0.05) << "the application's tone";
        EXPECT_GT(toneAmplitude(part, 2, 0, sampleRate, 880), 0.05) << "the microphone's tone";
    }
    EXPECT_LT(rootMeanSquare(gap), 1e-4) << "silence in the gap";
    // The clip starts in the middle of steady tones, so without a fade the first 10 ms would be
    // about as loud as the 10 ms that begin at 0.1 s.
    EXPECT_LT(rootMeanSquare(stretch(samples, 0, 0.01)), rootMeanSquare(stretch(samples, 0.1, 0.11)))
        << "the clip fades in";

    // An empty list must end the test here, because back() on it is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0);
        EXPECT_LE(progress[i], 1);
        if (i > 0) {
            EXPECT_GE(progress[i], progress[i - 1]);
        }
    }
}

TEST_F(ClipExporterTest, AudioClipIsAnM4AWithTheMix) {
    // The 14 s clip has 2 s of sound, the 10 s gap from 2 to 12 s, and 2 s of sound again.
    const ClipPlan clip = plan(ClipFormat::audio, {8, 22});
    const fs::path file = destination("clip.m4a");
    ClipExporter::exportClip(clip, file, {}, {});

    const MediaProbe probe = MediaProbe::of(file);
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].codecName, "aac");
    // ffprobe names this container family with a comma-separated list, so the test looks for mp4
    // within it.
    EXPECT_NE(probe.formatName.find("mp4"), std::string::npos) << probe.formatName;
    ASSERT_TRUE(probe.streams[0].duration);
    EXPECT_NEAR(*probe.streams[0].duration, clip.duration(), 1024.0 / sampleRate);

    const std::vector<float> samples = decodedAudio(file);
    // This is 8.5 to 9.5 s of the meeting, inside the first segments. The second channel is
    // measured here; the video test measures the first.
    const auto first = stretch(samples, 0.5, 1.5);
    EXPECT_GT(toneAmplitude(first, 2, 1, sampleRate, 440), 0.05);
    EXPECT_GT(toneAmplitude(first, 2, 1, sampleRate, 880), 0.05);
    EXPECT_LT(rootMeanSquare(stretch(samples, 3, 11)), 1e-4) << "silence from 10 to 20 s of the meeting";
}

// The encoders' statistics (one block per clip at FFmpeg's default level)
// stay out of the application's standard error; warnings still go to the
// system log.
TEST_F(ClipExporterTest, AnExportPrintsNoEncoderStatistics) {
    const fs::path errors = destination("stderr.txt");
    const int saved = ::dup(STDERR_FILENO);
    const int captured = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Checked before standard error is redirected, so a failure here is still reported where it
    // belongs.
    ASSERT_GE(captured, 0);
    ::dup2(captured, STDERR_FILENO);
    ::close(captured);
    // The redirection works on the file descriptor, so it also catches what C libraries print past
    // std::cerr.
    ClipExporter::exportClip(plan(ClipFormat::video, {0, 5}), destination("quiet.mp4"), {}, {});
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::ifstream stream(errors);
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Both texts are typical of the summary that x264 prints when an encoder closes.
    EXPECT_EQ(text.find("kb/s"), std::string::npos) << text;
    EXPECT_EQ(text.find("frame I:"), std::string::npos) << text;
}

TEST_F(ClipExporterTest, AudioCutInsideASegmentStaysInPlace) {
    // The cut at 5 s falls inside a compressed audio frame: the samples
    // decoded before it are dropped, not shifted, so the tone that starts
    // at 5.5 s in the file starts 0.5 s into the clip.
    Meeting source("Onset", 0, {{"application_audio", "App", "audio"}});
    Segment segment;
    segment.id = "onset";
    segment.sourceID = "application_audio";
    segment.file = "onset.mov";
    segment.duration = 10;
    source.segments.push_back(segment);
    const ClipPlan clip = ClipPlanner::plan(source, folder_->path(), {5, 9}, ClipFormat::audio, std::nullopt);
    const fs::path file = destination("onset.m4a");
    ClipExporter::exportClip(clip, file, {}, {});

    const std::vector<float> samples = decodedAudio(file);
    std::size_t onset = 0;
    // A 440 Hz sine that starts at zero reaches half its peak after a twelfth of a period, about
    // 0.2 ms, so the threshold hardly delays the onset. If no sample is loud enough, the count
    // stops at the end of the clip and the check below fails.
    while (onset * 2 < samples.size() && std::fabs(samples[onset * 2]) < 0.5f) {
        ++onset;
    }
    // At 48 kHz the cut is sample 240,000, which is 234 AAC frames of 1024 and 384 samples more.
    // Keeping those 384 samples would move the tone by 8 ms, well over the 3 ms allowed.
    EXPECT_NEAR(static_cast<double>(onset) / sampleRate, 0.5, 0.003);
}

TEST_F(ClipExporterTest, AnExistingDestinationIsLeftAlone) {
    const fs::path file = destination("clip.mp4");
    {
        // The stream is a temporary, so the text is flushed and the file closed before the export
        // looks at it.
        std::ofstream(file) << "someone else's";
    }
    // Caught by hand rather than with EXPECT_THROW, because the error's value and its text are
    // checked too.
    try {
        ClipExporter::exportClip(plan(ClipFormat::video, {0, 5}), file, {}, {});
        ADD_FAILURE() << "exported over an existing file";
    } catch (const ClipExportError& error) {
        EXPECT_EQ(error, ClipExportError::of(ClipExportError::Kind::outputExists));
        EXPECT_EQ(error.description(), "A temporary clip file already exists. Try again.");
    }
    EXPECT_EQ(readFile(file), "someone else's");

    // A symbolic link at the destination is refused the same way, and its
    // target is not touched.
    const fs::path target = destination("target");
    {
        std::ofstream(target) << "target";
    }
    fs::create_symlink(target, destination("link.mp4"));
    EXPECT_THROW(ClipExporter::exportClip(plan(ClipFormat::video, {0, 5}), destination("link.mp4"), {}, {}),
                 ClipExportError);
    EXPECT_EQ(readFile(target), "target");
}

TEST_F(ClipExporterTest, CancellingHalfwayLeavesNoFile) {
    const fs::path file = destination("clip.mp4");
    std::stop_source stop;
    std::vector<double> progress;
    EXPECT_THROW(ClipExporter::exportClip(
                     plan(ClipFormat::video, {0, 30}), file,
                     [&](double value) {
                         progress.push_back(value);
                         // The stop is requested from within the progress callback, so it arrives
                         // while the export is running. Further calls after the first request
                         // would change nothing.
                         if (value >= 0.5) {
                             stop.request_stop();
                         }
                     },
                     stop.get_token()),
                 CancellationError);
    // symlink_status does not follow links, so even a dangling link left at the destination would
    // count as a file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    ASSERT_FALSE(progress.empty());
    EXPECT_LT(progress.back(), 1.0);

    // A stop request cannot be taken back, so the second case needs a new source. Its token is
    // already stopped when the export begins.
    stop = std::stop_source();
    stop.request_stop();
    EXPECT_THROW(ClipExporter::exportClip(plan(ClipFormat::video, {0, 30}), file, {}, stop.get_token()),
                 CancellationError);
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "cancelled before anything was claimed";
}

TEST_F(ClipExporterTest, AFifoInPlaceOfASegmentIsUnreadable) {
    // The plan was made while the files were regular; then one is swapped
    // for a FIFO that nobody writes.
    TemporaryFolder meetingFolder;
    // The tests share folder_, so the swap is made in a copy and the other tests keep their
    // a0.mov.
    for (const auto& entry : fs::directory_iterator(folder_->path())) {
        fs::copy_file(entry.path(), meetingFolder.path() / entry.path().filename());
    }
    const ClipPlan clip = plan(ClipFormat::video, {2, 8}, meetingFolder.path());
    fs::remove(meetingFolder.path() / "a0.mov");
    makeNamedPipe(meetingFolder.path() / "a0.mov");
    const fs::path file = destination("clip.mp4");
    // Tells a refusal from an export that returned quickly without any error.
    bool threw = false;
    // Opening a FIFO for reading normally blocks until a writer opens it, so an exporter that
    // opened the path plainly would hang here.
    EXPECT_TRUE(returnsWithoutWaitingOnPipe(meetingFolder.path() / "a0.mov", [&] {
        try {
            ClipExporter::exportClip(clip, file, {}, {});
        } catch (const ClipExportError& error) {
            threw = true;
            // The error carries the segment's file name, not its full path.
            EXPECT_EQ(error, ClipExportError::unreadableMedia("a0.mov"));
            EXPECT_EQ(error.description(), "The original media file a0.mov could not be read.");
        }
    }));
    EXPECT_TRUE(threw);
    // The video segment v0.mov is still readable, yet the failed audio must leave no partial clip
    // behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
}

} // namespace
} // namespace mirvak::test
