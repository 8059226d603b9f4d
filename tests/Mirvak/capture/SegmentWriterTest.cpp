/*
 * Drives a segment writer with synthetic pictures and sound and checks the files, records and
 * health figures it leaves behind. A fixture owns a temporary folder, a serial queue, a group for
 * segments still finishing and a fake clock, and collects what the writer's callbacks report.
 * Tests feed samples through a paced helper, finish the segment, wait for it to settle and then
 * compare. Committed movies are also checked with outside tools, so the writer is not judged by
 * its own account alone. One case restarts the test program as a child, because it has to limit
 * file sizes for a whole process.
 */
#include "Mirvak/capture/SegmentWriter.h"

#include "Mirvak/platform/BufferPool.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ColourPatches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <bit>
#include <csignal>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace mirvak {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Sample times are on the host clock, while segment starts and the health figures count from this
// moment. A sample at 100.2 s therefore lies 0.2 s into the timeline.
constexpr double hostStart = 100.0;

// The fields are id, display name and kind. Faults begin with the display name ("Cam: ..."), and
// the kind decides which sort of media the writer accepts. One id below contains a slash, which
// does no harm because files are named after a UUID.
const Source camera{"meeting_view", "Cam", "video"};
const Source application{"application_audio", "App", "audio"};
const Source microphone{"mic/usb", "Mic", "microphone"};

// Little-endian bytes of one value repeated, the layout a native float format expects: 480 values
// give 1,920 bytes.
std::vector<std::uint8_t> floatBytes(std::size_t count, float value) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        auto word = std::bit_cast<std::uint32_t>(value);
        for (int b = 0; b < 4; ++b) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
    }
    return bytes;
}

// Frame i of a 15-per-second run starting at the host start.
MediaSample frame(int i, bool withDuration = true, std::int32_t width = 160, std::int32_t height = 90) {
    // The cast comes first so that the product is computed as size_t. The fill value steps by 7
    // per frame and wraps at 256, so neighbouring frames show different greys.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4,
                                     static_cast<std::uint8_t>(7 * i));
    // 1500 / 15 is 100 s, the host start, so frame i lies i / 15 s into the timeline. Without a
    // duration the writer has to work out for itself how long the picture lasts.
    return MediaSample::bgraFrame(width, height, static_cast<std::size_t>(width) * 4, std::move(pixels),
                                  MediaTime::make(1500 + i, 15),
                                  withDuration ? MediaTime::make(1, 15) : MediaTime::invalid());
}

AudioFormat mono16() { return AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 1, 48000); }

// 3,200 frames (1/15 s) of 48 kHz mono 16-bit silence at `offset` seconds
// after the host start.
MediaSample silence(double offset, AudioFormat format = mono16()) {
    // The size relies on an interleaved format, where bytesPerFrame covers all channels: 6,400
    // bytes for mono and 12,800 for stereo. A planar format would get too few bytes.
    return MediaSample::audio(format, 3200, std::vector<std::uint8_t>(3200 * format.bytesPerFrame),
                              MediaTime::fromSeconds(hostStart + offset, 48000));
}

// Cuts at the first dot, which gives the same UUID for "x.mov", "x.partial.mov" and
// "x.segment.json". A name without a dot comes back whole.
std::string fileUuid(const std::string& file) { return file.substr(0, file.find('.')); }

// Once made, the writer is used only through jobs on the queue. The test thread reads the
// collected vectors after such a job, or after settle(), has returned.
class SegmentWriterTest : public testing::Test {
protected:
    // The callbacks capture the fixture, so a writer must not outlive its test. Health starts from
    // zero here; a test that needs earlier figures fills in its own configuration.
    std::shared_ptr<SegmentWriter> makeWriter(const Source& source) {
        SegmentWriter::Configuration configuration;
        configuration.source = source;
        configuration.directory = folder.path();
        configuration.hostStart = hostStart;
        configuration.queue = queue;
        configuration.group = group;
        configuration.quality = RecordingQuality::standard();
        configuration.commit = [this](const Segment& segment) {
            // Runs before the segment is recorded, so a hook that throws stands for a failed
            // commit and leaves the list untouched.
            if (commitHook) {
                commitHook(segment);
            }
            committed.push_back(segment);
        };
        configuration.formatChanged = [this](const std::string& text) { formatChanges.push_back(text); };
        configuration.fault = [this](const std::string& text) { faults.push_back(text); };
        configuration.health = TrackHealth(source.id);
        // Uptime is read from the fixture, so rules that depend on elapsed time are tested by
        // setting a number, without sleeping.
        configuration.uptime = [this] { return clock; };
        return SegmentWriter::make(std::move(configuration));
    }

    template <class F>
    void onQueue(F&& work) {
        // Waiting for the job lets the lambdas capture locals by reference. It must not be called
        // from a job on the same queue, which would then wait for itself.
        queue->submit(std::forward<F>(work)).get();
    }

    // Hands a sample over once the writer can take it, as a source that
    // delivers in real time would: tests feed far faster than capture, and
    // a writer that is behind drops samples by design. A segment whose
    // movie failed never becomes ready; the sample goes in at once and
    // meets the failure.
    void append(const std::shared_ptr<SegmentWriter>& writer, MediaSample sample) {
        // Gives up waiting after 10,000 tries about 1 ms apart, so a stuck writer costs some ten
        // seconds rather than hanging the run. The sample is then handed over anyway, and the
        // test's own checks show the result.
        for (int attempt = 0; attempt < 10000; ++attempt) {
            bool ready = false;
            onQueue([&] {
                const nlohmann::json diagnostics = writer->diagnostics();
                // The status is present only while a movie is open, and looking up a missing key
                // in a const JSON object is undefined, so contains() has to come first.
                const bool failed = diagnostics.contains("writerStatus") &&
                                    diagnostics["writerStatus"] == static_cast<int>(MovieWriter::Status::failed);
                // Also waits until no earlier segment is still finishing, so a rotation in the
                // middle of a run does not leave the next sample competing with the encoder.
                ready = failed || (writer->isReadyForMoreMediaData() && writer->pending() == 0);
            });
            if (ready) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        onQueue([&] { writer->append(std::move(sample)); });
    }

    // With no time given the segment ends where its last sample ends; with one, it is cut there.
    void finish(const std::shared_ptr<SegmentWriter>& writer, std::optional<MediaTime> at = std::nullopt) {
        onQueue([&] { writer->finishSegment(at); });
        settle();
    }

    // Every finishing segment committed or given up. Segments finishing at
    // the same time may commit in either order; `committed` is put in
    // timeline order.
    void settle() {
        // The order matters. The group is waited for first, then an empty job is run: the queue is
        // serial, so whatever was queued before that job has run by the time it returns.
        group->wait();
        onQueue([] {});
        std::stable_sort(committed.begin(), committed.end(),
                         [](const Segment& a, const Segment& b) { return a.start < b.start; });
    }

    // Matches by ending only, so ".mov" also finds ".partial.mov". Tests use this: one hit for
    // both means that no finished movie lies beside the partial one.
    std::vector<std::string> filesEndingIn(const std::string& suffix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            std::string name = entry.path().filename().string();
            // The length test comes first because the subtraction would wrap around for a name
            // shorter than the suffix.
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                names.push_back(name);
            }
        }
        // Directory iteration has no defined order; sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The committed file agrees with its record, its sidecar, sha256sum
    // and ffprobe; returns ffprobe's report.
    test::MediaProbe expectCommitted(const Segment& segment) {
        const std::filesystem::path file = folder.path() / segment.file;
        const std::string uuid = fileUuid(segment.file);
        EXPECT_TRUE(Uuid::parse(uuid)) << segment.file;
        EXPECT_EQ(segment.file, uuid + ".mov");
        EXPECT_TRUE(Uuid::parse(segment.id));
        // The record's id and the UUID in the file name are separate identifiers, and neither may
        // be used in place of the other.
        EXPECT_NE(segment.id, uuid);
        EXPECT_EQ(segment.sha256, test::sha256sum(file));
        EXPECT_EQ(segment.bytes, static_cast<std::int64_t>(std::filesystem::file_size(file)));

        std::ifstream sidecarFile(folder.path() / (uuid + ".segment.json"));
        std::stringstream text;
        text << sidecarFile.rdbuf();
        const std::string sidecar = text.str();
        EXPECT_EQ(Segment::fromJSON(nlohmann::json::parse(sidecar)), segment);
        // Parsing would lose the order of the keys, so the raw text is searched. The quotes make a
        // key match as a whole. Starting from 0 is enough because the opening brace takes that
        // position, which puts the first key beyond it.
        std::size_t previous = 0;
        for (const char* key : {"\"bytes\"", "\"duration\"", "\"file\"", "\"id\"", "\"sha256\"", "\"sourceID\"",
                                "\"start\""}) {
            std::size_t position = sidecar.find(key);
            EXPECT_NE(position, std::string::npos) << key;
            EXPECT_GT(position, previous) << "keys are sorted";
            previous = position;
        }

        test::MediaProbe probe = test::MediaProbe::of(file);
        EXPECT_EQ(probe.streams.size(), 1u);
        // A file for which no duration is reported becomes -1 and fails the comparison, instead of
        // throwing. The tolerance is 2 ms because a container stores times in ticks of its own.
        EXPECT_NEAR(probe.duration.value_or(-1), segment.duration, 0.002) << segment.file;
        return probe;
    }

    test::TemporaryFolder folder;
    std::shared_ptr<SerialExecutor> queue = std::make_shared<SerialExecutor>();
    std::shared_ptr<DispatchGroup> group = std::make_shared<DispatchGroup>();
    std::vector<Segment> committed;
    std::vector<std::string> faults;
    std::vector<std::string> formatChanges;
    // Empty unless a test sets it.
    std::function<void(const Segment&)> commitHook;
    double clock = 5000.0; // set on the queue only
};

// At 15 frames per second and a limit of one second, frames 0 to 14 and 15 to 29 fill two files
// and frames 30 to 39 the third, which lasts 10 / 15 s.
TEST_F(SegmentWriterTest, VideoRotatesIntoIndependentH264Files) {
    auto writer = makeWriter(camera);
    onQueue([&] { writer->setSegmentSeconds(1.0); });
    for (int i = 0; i < 40; ++i) {
        append(writer, frame(i));
    }
    finish(writer);

    EXPECT_THAT(faults, IsEmpty());
    ASSERT_EQ(committed.size(), 3u);
    EXPECT_THAT(filesEndingIn(".partial.mov"), IsEmpty());
    EXPECT_EQ(filesEndingIn(".segment.json").size(), 3u);
    const double expectedDurations[] = {1.0, 1.0, 10.0 / 15};
    std::int64_t bytes = 0;
    for (std::size_t k = 0; k < committed.size(); ++k) {
        const Segment& segment = committed[k];
        EXPECT_EQ(segment.sourceID, camera.id);
        // The tolerance is far below one frame (about 0.067 s), so a picture lost or counted twice
        // at a rotation would show.
        EXPECT_NEAR(segment.duration, expectedDurations[k], 1e-9);
        if (k > 0) {
            // The next file starts with the sample that reached the limit.
            EXPECT_NEAR(segment.start, committed[k - 1].start + committed[k - 1].duration, 1e-9);
        }
        test::MediaProbe probe = expectCommitted(segment);
        // Stops this test before the first stream is indexed if the probe found none.
        ASSERT_EQ(probe.streams.size(), 1u);
        EXPECT_EQ(probe.streams[0].codecName, "h264");
        EXPECT_EQ(probe.streams[0].pixelFormat, "yuv420p");
        EXPECT_EQ(probe.streams[0].hasBFrames, 0);
        EXPECT_EQ(probe.streams[0].width, 160);
        EXPECT_EQ(probe.streams[0].height, 90);
        // What the converter makes: BT.709 limited range, each chroma
        // sample at the centre of its 2 x 2 pixels.
        EXPECT_EQ(test::ColourTags::of(folder.path() / segment.file),
                  (test::ColourTags{"bt709", "bt709", "bt709", "tv", "center"}));
        bytes += segment.bytes;
    }
    EXPECT_DOUBLE_EQ(committed[0].start, 0.0);
    onQueue([&] {
        EXPECT_EQ(writer->samplesSubmitted(), 40);
        EXPECT_EQ(writer->samplesWritten(), 40);
        EXPECT_EQ(writer->pending(), 0);
        // The health total has to match the sizes in the records, which expectCommitted() has
        // compared with the files on disk.
        EXPECT_EQ(writer->health().committedBytes, bytes);
        // 40 frames end at 40 / 15 = 2.667 s. Once everything is committed, the written and
        // committed marks meet there.
        EXPECT_NEAR(writer->health().committedThrough, 40.0 / 15, 1e-9);
        EXPECT_NEAR(writer->health().writtenThrough, 40.0 / 15, 1e-9);
        EXPECT_FALSE(writer->health().audioLevel) << "video is never measured";
    });
}

// A picture sent again (an idle window's last one) is not converted again;
// a buffer given back and refilled is. Pictures come from a pool of one,
// as a capture lends them: frames 0 and 1 show one grey, 2 and 3 another
// in the same buffer.
TEST_F(SegmentWriterTest, RepeatedPicturesAndRefilledBuffersEncodeWhatTheyShow) {
    constexpr int width = 160;
    constexpr int height = 90;
    // With a single buffer, the second grey can only be drawn into the memory that held the first.
    // A writer that recognised pictures by their address alone would encode the old grey again.
    BufferPool pool(static_cast<std::size_t>(width) * height * 4, 1);
    auto picture = [&](std::uint8_t grey, int i) {
        std::shared_ptr<std::vector<std::uint8_t>> bytes;
        for (int attempt = 0; attempt < 10000 && !bytes; ++attempt) {
            // The writer gives the buffer back once it has converted it.
            bytes = pool.take();
            // An empty result means the buffer is still lent out. The number of tries is limited,
            // so a buffer that is never returned fails the expectation below.
            if (!bytes) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_TRUE(bytes);
        std::fill(bytes->begin(), bytes->end(), grey);
        // Built field by field so that the storage is the pool's own buffer. The sample shares its
        // ownership, and the buffer becomes free when the last holder lets go.
        MediaSample sample;
        sample.presentationTime = MediaTime::make(1500 + i, 15);
        sample.duration = MediaTime::make(1, 15);
        sample.format = VideoFormat{PixelFormat::bgra, width, height};
        sample.sampleCount = 1;
        sample.planes = {MediaPlane{0, static_cast<std::size_t>(width) * 4}};
        sample.storage = std::move(bytes);
        return sample;
    };
    auto writer = makeWriter(camera);
    for (const std::uint8_t grey : {std::uint8_t{40}, std::uint8_t{200}}) {
        const int first = grey == 40 ? 0 : 2;
        // Declared inside the loop on purpose: its hold on the buffer ends with each pass. If it
        // lived longer, the next call to picture() would wait for a buffer that this test itself
        // keeps.
        MediaSample shown = picture(grey, first);
        append(writer, shown);
        // The same storage under a later time, so the writer sees a repeated picture. For the
        // second grey this is 1503 / 15 = 100.2 s, frame 3.
        append(writer, shown.retimed(MediaTime::make(1500 + first + 1, 15), MediaTime::make(1, 15)));
    }
    finish(writer);
    ASSERT_EQ(committed.size(), 1u);

    ChildProcess::Options decode;
    decode.executable = "ffmpeg";
    // "-vsync 0" passes frames through as stored, without adding or leaving out pictures to keep a
    // rate, so the output size gives the true frame count. The "gray" format has one byte per
    // pixel.
    decode.arguments = {"-v", "error", "-i", (folder.path() / committed[0].file).string(), "-vsync", "0",
                        "-f", "rawvideo", "-pix_fmt", "gray", "-"};
    const ChildProcess::Output output = ChildProcess::run(decode);
    ASSERT_TRUE(output.status.succeeded()) << output.standardError;
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height;
    // 4 x 14,400 = 57,600 bytes. This has to hold before the loop indexes into the output.
    ASSERT_EQ(output.standardOutput.size(), 4 * frameBytes);
    // Decoded back to full-range grey.
    const int expected[] = {40, 40, 200, 200};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // Half a frame is 7,200 bytes, the start of row 45, and 80 more reach the middle column.
        // The cast is needed where char is signed, since 200 would otherwise read as -56.
        const auto centre = static_cast<unsigned char>(output.standardOutput[k * frameBytes + frameBytes / 2 + width / 2]);
        // Conversion to limited range and lossy coding shift the grey a little, while the two
        // greys lie 160 apart, so a margin of 3 cannot confuse them.
        EXPECT_NEAR(centre, expected[k], 3);
    }
}

// Ten frames would last 10 / 15 = 0.667 s. The stop time falls inside the last one, which starts
// at 0.6 s, so that picture is shortened to about 0.017 s rather than dropped or kept whole.
TEST_F(SegmentWriterTest, VideoCutAtTheStopTimeEndsThere) {
    auto writer = makeWriter(camera);
    for (int i = 0; i < 10; ++i) {
        append(writer, frame(i));
    }
    finish(writer, MediaTime::make(1500 * 4 + 37, 60)); // 0.6166… s into the run
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_NEAR(committed[0].duration, 37.0 / 60, 1e-9);
    expectCommitted(committed[0]);
}

// One input format with the size and number of the buffers that carry it. The buffer sizes are
// what a source might deliver and need not match the encoder's own frame size.
struct AudioCase {
    const char* name;
    AudioFormat format;
    std::int64_t framesPerBuffer;
    int buffers;
    std::optional<std::int64_t> audioBitrate;
};

class SegmentWriterAudio : public SegmentWriterTest, public testing::WithParamInterface<AudioCase> {};

TEST_P(SegmentWriterAudio, EncodesToOneAacTrackOfTheRecordedLength) {
    const AudioCase& c = GetParam();
    auto writer = makeWriter(application);
    // For planar formats bytesPerFrame covers one channel, hence the factor: 1,024 frames of
    // planar stereo float take 1024 x 4 x 2 = 8,192 bytes.
    const std::size_t bytesPerBuffer = static_cast<std::size_t>(c.framesPerBuffer) * c.format.bytesPerFrame *
                                       (c.format.interleaved() ? 1 : c.format.channelsPerFrame);
    MediaTime time = MediaTime::make(static_cast<std::int64_t>(hostStart) * 1'000'000'000, 1'000'000'000);
    for (int i = 0; i < c.buffers; ++i) {
        std::vector<std::uint8_t> bytes(bytesPerBuffer);
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            // The mask keeps each byte at 0x3f or below, so the pattern is harmless in every
            // format used here. The largest float is 0x3f3f3f3f, about 0.75, which rules out NaN
            // and infinity, and 16-bit values stay below half of full scale.
            bytes[b] = static_cast<std::uint8_t>((b * 37 + static_cast<std::size_t>(i)) & 0x3f);
        }
        MediaSample sample = MediaSample::audio(c.format, c.framesPerBuffer, std::move(bytes), time);
        // The next buffer starts where this one ends. A difference here would be a gap or an
        // overlap, and the check for no faults would fail.
        time = time + sample.duration;
        append(writer, std::move(sample));
    }
    finish(writer);

    EXPECT_THAT(faults, IsEmpty());
    ASSERT_EQ(committed.size(), 1u);
    // For the mono case 480 x 100 / 48000 = 1 s. The record must give this length and not one
    // rounded up to whole encoder frames.
    const double seconds = static_cast<double>(c.framesPerBuffer * c.buffers) / c.format.sampleRate;
    EXPECT_NEAR(committed[0].duration, seconds, 1e-6);
    test::MediaProbe probe = expectCommitted(committed[0]);
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].codecName, "aac");
    // The input's rate and channel count must reach the file unchanged, so the sound may be
    // neither resampled nor mixed down.
    EXPECT_EQ(probe.streams[0].sampleRate, static_cast<int>(c.format.sampleRate));
    EXPECT_EQ(probe.streams[0].channels, static_cast<int>(c.format.channelsPerFrame));
}

// AAC packs 1,024 samples into a frame. Buffers of 480, 441 and 160 frames do not divide that
// evenly, so samples have to be carried from one buffer to the next.
INSTANTIATE_TEST_SUITE_P(
    Formats, SegmentWriterAudio,
    testing::Values(
        AudioCase{"mono16", AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 1, 48000), 480, 100, {}},
        AudioCase{"stereoFloatPlanar", AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 44100, false),
                  1024, 60, 128000},
        AudioCase{"stereoFloat", AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000), 441, 90, 96000},
        AudioCase{"stereo32At16k", AudioFormat::linearPCM(AudioFormat::SampleType::signed32, 2, 16000), 160, 100, {}}),
    [](const testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.name); });

// What a meeting sounds like, roughly: a voice (a 150 Hz buzz with its
// harmonics, rising and falling four times a second) and a steady tone.
float voiceAt(std::int64_t n, int rate) {
    // Depends on nothing but the frame number and the rate, so the wave runs on unbroken across
    // buffers and can be computed again when the decoded sound is compared.
    const double t = static_cast<double>(n) / rate;
    double value = 0;
    for (int harmonic = 1; harmonic <= 12; ++harmonic) {
        value += std::sin(2 * M_PI * 150 * harmonic * t) / harmonic;
    }
    // The envelope moves between 0.1 and 1.0. The harmonics add up to at most 1 + 1/2 + ... +
    // 1/12, about 3.1, so the result stays within 0.62 and cannot overflow when converted to 16
    // bits.
    return static_cast<float>(0.2 * value * (0.55 + 0.45 * std::sin(2 * M_PI * 4 * t)));
}

// 1,000 Hz is not a multiple of the voice's 150 Hz, so sound leaking from one channel into the
// other shows up as error instead of blending in.
float toneAt(std::int64_t n, int rate) {
    return static_cast<float>(0.25 * std::sin(2 * M_PI * 1000 * static_cast<double>(n) / rate));
}

struct SoundCase {
    const char* name;
    AudioFormat format;
    // The signal of each channel.
    std::vector<float (*)(std::int64_t, int)> channels;
};

class SegmentWriterSound : public SegmentWriterTest, public testing::WithParamInterface<SoundCase> {};

// The encoder's settings trade CPU for compression; the sound decoded from
// the file must still be what was recorded: each channel at its level and
// close to its own signal (nothing of one channel in the other).
TEST_P(SegmentWriterSound, DecodesBackToTheRecordedSound) {
    const SoundCase& c = GetParam();
    const int rate = static_cast<int>(c.format.sampleRate);
    const int channels = static_cast<int>(c.channels.size());
    constexpr std::int64_t framesPerBuffer = 960; // 20 ms, as the sound server hands them
    // 150 x 960 = 144,000 frames, which is 3 s at 48 kHz.
    constexpr int buffers = 150;
    auto writer = makeWriter(application);
    MediaTime time = MediaTime::make(static_cast<std::int64_t>(hostStart) * 1'000'000'000, 1'000'000'000);
    std::int64_t n = 0;
    for (int i = 0; i < buffers; ++i) {
        std::vector<std::uint8_t> bytes;
        for (std::int64_t k = 0; k < framesPerBuffer; ++k, ++n) {
            // Writes one sample per channel before moving to the next frame, so the format has to
            // be interleaved.
            for (const auto& signal : c.channels) {
                const float value = signal(n, rate);
                // Two layouts are produced, 32-bit float and 16-bit integer. An integer format of
                // another width would get the wrong number of bytes.
                if ((c.format.flags & AudioFormat::isFloat) != 0) {
                    const auto word = std::bit_cast<std::uint32_t>(value);
                    for (int b = 0; b < 4; ++b) {
                        bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
                    }
                } else {
                    // Scaling by 32767 keeps a value of 1 within range. For example 0.25 becomes
                    // 8191.75, rounds to 8192 (0x2000) and is stored as 00 20.
                    const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767)));
                    bytes.push_back(static_cast<std::uint8_t>(word));
                    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
                }
            }
        }
        MediaSample sample = MediaSample::audio(c.format, framesPerBuffer, std::move(bytes), time);
        time = time + sample.duration;
        append(writer, std::move(sample));
    }
    finish(writer);
    EXPECT_THAT(faults, IsEmpty());
    ASSERT_EQ(committed.size(), 1u);

    ChildProcess::Options decode;
    decode.executable = "ffmpeg";
    // Asks for raw little-endian floats, interleaved by channel, whatever the input format was.
    // Both cases can then be compared on the original scale of -1 to 1.
    decode.arguments = {"-v", "error", "-i", (folder.path() / committed[0].file).string(), "-f", "f32le", "-"};
    const ChildProcess::Output output = ChildProcess::run(decode);
    ASSERT_TRUE(output.status.succeeded()) << output.standardError;
    const std::size_t decodedFrames = output.standardOutput.size() / sizeof(float) / static_cast<std::size_t>(channels);
    // The decoder may return up to one AAC frame of 1,024 samples more or less than went in. A
    // larger difference would mean lost sound, and the comparison below would have nothing sound
    // to index.
    ASSERT_NEAR(static_cast<double>(decodedFrames), static_cast<double>(n), 1024);
    // Copies the value out because the text buffer need not be aligned for float. Frame 10 of
    // channel 1 in stereo starts at byte (10 x 2 + 1) x 4 = 84.
    auto decoded = [&](std::int64_t frame, int channel) {
        float value = 0;
        std::memcpy(&value,
                    output.standardOutput.data() +
                        (static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels) +
                         static_cast<std::size_t>(channel)) *
                            sizeof(float),
                    sizeof value);
        return value;
    };
    // A quarter of a second off each end, where the encoder starts and stops.
    const std::int64_t from = rate / 4;
    // Ends by the shorter of the two lengths so that decoded() stays inside the output. With full
    // length the range is frames 12,000 to 132,000.
    const std::int64_t to = std::min<std::int64_t>(n, static_cast<std::int64_t>(decodedFrames)) - rate / 4;
    for (int channel = 0; channel < channels; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        double signal = 0;
        double heard = 0;
        double error = 0;
        for (std::int64_t k = from; k < to; ++k) {
            // Compared sample by sample at the same index, so a shift in time between the
            // recording and the file would also count as error.
            const double expected = c.channels[static_cast<std::size_t>(channel)](k, rate);
            const double got = decoded(k, channel);
            signal += expected * expected;
            heard += got * got;
            error += (got - expected) * (got - expected);
        }
        // A ratio of energies, so 0 dB means equal loudness and 0.5 dB allows a difference of
        // roughly 12 percent. It would miss a wrong sound of the right loudness, which the next
        // check catches.
        EXPECT_NEAR(10 * std::log10(heard / signal), 0.0, 0.5) << "level in dB against the recorded";
        // More than 20 dB means that the energy of the error is below one hundredth of the
        // signal's.
        EXPECT_GT(10 * std::log10(signal / error), 20.0) << "signal to noise in dB";
    }
}

// Different signals on the two sides reveal mixing between channels; equal ones check that both
// sides survive when they carry the same sound.
INSTANTIATE_TEST_SUITE_P(
    Sounds, SegmentWriterSound,
    testing::Values(SoundCase{"voiceAndToneStereo", AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000), {&voiceAt, &toneAt}},
                    SoundCase{"sameVoiceOnBothSides", AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000), {&voiceAt, &voiceAt}},
                    SoundCase{"voiceMono16", mono16(), {&voiceAt}}),
    [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

// The stop time equals the only frame's start, so the segment is zero seconds long. The media is
// kept under its temporary name for inspection, but no record may point to it.
TEST_F(SegmentWriterTest, SegmentWithoutDurationStaysPartialWithoutRecord) {
    auto writer = makeWriter(camera);
    append(writer, frame(0));
    finish(writer, MediaTime::make(1500, 15)); // ends where it started

    EXPECT_THAT(committed, IsEmpty());
    EXPECT_THAT(faults, ElementsAre("Cam: Empty or unfinished segment retained"));
    EXPECT_EQ(filesEndingIn(".partial.mov").size(), 1u);
    EXPECT_THAT(filesEndingIn(".segment.json"), IsEmpty());
    EXPECT_EQ(filesEndingIn(".mov").size(), 1u) << "only the partial file";
    onQueue([&] { EXPECT_EQ(writer->pending(), 0); });
}

TEST_F(SegmentWriterTest, UnusableAndNonAdvancingTimesAreReportedOnceEach) {
    auto writer = makeWriter(camera);
    MediaSample early = frame(0);
    // The three bad times are half a second before the session, 604,800 s after its start, and no
    // valid time at all. They share one message.
    early.presentationTime = MediaTime::fromSeconds(hostStart - 0.5, 600);
    MediaSample late = frame(0);
    late.presentationTime = MediaTime::fromSeconds(hostStart + 604800, 600);
    MediaSample timeless = frame(0);
    timeless.presentationTime = MediaTime::invalid();

    append(writer, early);
    append(writer, late);
    append(writer, timeless);
    append(writer, frame(1));
    append(writer, frame(1)); // same time again
    append(writer, frame(0)); // earlier
    append(writer, early);
    append(writer, frame(2));
    finish(writer);

    // A message repeated straight after itself is reported once: the first three samples give one
    // fault, and the two that do not advance give another. The early sample after those is
    // reported again, because a different message came in between.
    EXPECT_THAT(faults, ElementsAre("Cam: Unusable sample clock; source is not aligned to session host time",
                                    "Cam: Non-advancing sample timestamp",
                                    "Cam: Unusable sample clock; source is not aligned to session host time"));
    onQueue([&] {
        EXPECT_EQ(writer->samplesSubmitted(), 8);
        // Frames 1 and 2 are the ones accepted. The other six count as submitted but not as
        // written.
        EXPECT_EQ(writer->samplesWritten(), 2);
        EXPECT_EQ(writer->health().dropped, 0) << "rejected times are not counted as drops";
        // The last message stays in the health although frame 2 was accepted after it.
        EXPECT_EQ(writer->health().error, "Unusable sample clock; source is not aligned to session host time");
    });
    ASSERT_EQ(committed.size(), 1u);
}

// The first buffer ends at 0.067 s and the second starts 0.2 s later, at 0.267 s. The fault names
// the end of the sound before the gap; it is a notice, and the late buffer is still written.
TEST_F(SegmentWriterTest, AudioGapIsReportedAndKeptAsSilence) {
    auto writer = makeWriter(microphone);
    append(writer, silence(0.0));
    append(writer, silence(0.0 + 1.0 / 15 + 0.2));
    finish(writer);

    EXPECT_THAT(faults, ElementsAre("Mic: Audio timestamp gap after 0.067s"));
    ASSERT_EQ(committed.size(), 1u);
    // Two buffers of 1 / 15 s plus the gap give 0.333 s. Without the silence the file would last
    // just 0.133 s and later sound would play too early.
    EXPECT_NEAR(committed[0].duration, 2.0 / 15 + 0.2, 1e-4);
    expectCommitted(committed[0]); // the file holds the gap, so it stays in step
    onQueue([&] { EXPECT_EQ(writer->samplesWritten(), 2); });
}

// Frame 4 states its duration and so ends at 5 / 15 s, exactly where the larger frame 5 starts. As
// no time is lost, the change goes to the format callback and not to the faults.
TEST_F(SegmentWriterTest, ContiguousVideoResizeStartsANewFileAsAFormatChange) {
    auto writer = makeWriter(camera);
    for (int i = 0; i < 5; ++i) {
        append(writer, frame(i));
    }
    for (int i = 5; i < 10; ++i) {
        append(writer, frame(i, true, 320, 180));
    }
    finish(writer);

    EXPECT_THAT(formatChanges, ElementsAre("Cam: source format changed; new epoch"));
    EXPECT_THAT(faults, IsEmpty());
    ASSERT_EQ(committed.size(), 2u);
    EXPECT_NEAR(committed[1].start, 5.0 / 15, 1e-9);
    EXPECT_NEAR(committed[0].duration, 5.0 / 15, 1e-9);
    EXPECT_EQ(expectCommitted(committed[1]).streams.at(0).width, 320);
}

// Without durations the end of the last picture is unknown, so the writer cannot show that the new
// size follows on directly. The same text therefore arrives as a fault.
TEST_F(SegmentWriterTest, ResizeWithoutKnownDurationsIsADiscontinuity) {
    auto writer = makeWriter(camera);
    append(writer, frame(0, false));
    append(writer, frame(1, false));
    append(writer, frame(2, false, 320, 180));
    finish(writer);

    EXPECT_THAT(formatChanges, IsEmpty());
    EXPECT_THAT(faults, ElementsAre("Cam: source format changed; new epoch"));
    onQueue([&] { EXPECT_FALSE(writer->health().error) << "the notice does not become the health error"; });
    ASSERT_EQ(committed.size(), 2u);
    // Without durations a frame lasts one period of the quality's rate.
    EXPECT_NEAR(committed[1].duration, 1.0 / 15, 1e-9);
}

// The first buffer ends after 3,200 frames, at 1 / 15 s, and the stereo one starts there. This is
// the audio counterpart of the resize without a gap.
TEST_F(SegmentWriterTest, AudioFormatChangeAtTheLastEndIsContinuous) {
    auto writer = makeWriter(application);
    append(writer, silence(0.0));
    append(writer, silence(1.0 / 15, AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 2, 48000)));
    finish(writer);
    EXPECT_THAT(formatChanges, ElementsAre("App: source format changed; new epoch"));
    EXPECT_EQ(committed.size(), 2u);
}

TEST_F(SegmentWriterTest, NewMicrophoneCannotRewriteTheOldOnesTime) {
    auto writer = makeWriter(microphone);
    for (int i = 0; i < 3; ++i) {
        append(writer, silence(i / 15.0));
    }
    // Closes the open segment by itself, so settle() is enough here and finish() is not needed.
    onQueue([&] { writer->beginMicrophoneEpoch(); });
    settle();
    ASSERT_EQ(committed.size(), 1u);
    onQueue([&] {
        // What the health says about the moment belongs to the old device and must not be shown
        // for the new one.
        EXPECT_FALSE(writer->health().lastCallback);
        EXPECT_FALSE(writer->health().audioLevel);
        EXPECT_FALSE(writer->health().error);
    });

    // Covers 0.1 to 0.167 s, which the previous input has already filled. The next buffer, at 0.25
    // s, is accepted, and the 0.05 s before it are not reported as a gap because a new epoch
    // begins there.
    append(writer, silence(0.1)); // before the old device's last end (0.2 s)
    append(writer, silence(0.25));
    append(writer, silence(0.25 + 1.0 / 15));
    finish(writer);

    EXPECT_THAT(faults,
                ElementsAre("Mic: Microphone sample overlaps the previous input; dropped to preserve the timeline"));
    ASSERT_EQ(committed.size(), 2u);
    EXPECT_NEAR(committed[1].start, 0.25, 1e-4);
    // An overlap counts as a drop, unlike the rejected timestamps in the test for unusable times.
    onQueue([&] { EXPECT_EQ(writer->health().dropped, 1); });
}

TEST_F(SegmentWriterTest, AudioLevelIsMeasuredAtMostEveryFifthOfASecond) {
    auto writer = makeWriter(application);
    // Health is read on the queue and the value copied out, so the expectation can run on the test
    // thread.
    auto level = [&] {
        std::optional<double> value;
        onQueue([&] { value = writer->health().audioLevel; });
        return value;
    };
    const AudioFormat format = AudioFormat::linearPCM(AudioFormat::SampleType::float32, 1, 48000);
    auto tone = [&](int i, float value) {
        // 4,800,000 / 48000 is 100 s, the host start. Media time advances by 10 ms per buffer
        // while the fake clock moves in larger steps, so the interval is shown to follow uptime
        // and not the samples' own times.
        return MediaSample::audio(format, 480, floatBytes(480, value),
                                  MediaTime::make(4'800'000 + 480LL * i, 48000));
    };
    onQueue([&] { clock = 10.0; });
    append(writer, tone(0, 0.5f));
    EXPECT_DOUBLE_EQ(level().value_or(-1), 0.5);
    onQueue([&] { clock = 10.1; });
    append(writer, tone(1, 0.25f));
    EXPECT_DOUBLE_EQ(level().value_or(-1), 0.5) << "too soon to measure again";
    // 0.3 s after the last measurement, so the level is due again. The reading skipped at 10.1 did
    // not restart the interval.
    onQueue([&] { clock = 10.3; });
    append(writer, tone(2, 0.25f));
    EXPECT_DOUBLE_EQ(level().value_or(-1), 0.25);
    onQueue([&] {
        EXPECT_EQ(writer->health().lastCallback, 10.3);
        // Far enough on for a new measurement. Otherwise the old level would be kept and the
        // unreadable buffer never looked at.
        clock = 10.6;
    });
    // A buffer the meter cannot read clears the level.
    MediaSample wide = MediaSample::audio(AudioFormat::linearPCM(AudioFormat::SampleType::float64, 1, 48000), 480,
                                          std::vector<std::uint8_t>(480 * 8), MediaTime::make(4'800'000 + 480 * 3, 48000));
    append(writer, wide);
    EXPECT_FALSE(level());
    finish(writer);
}

struct StartFailureCase {
    const char* name;
    Source source;
    std::function<MediaSample()> sample;
    // The complete text, including the display name of the source put in front.
    const char* fault;
};

class SegmentWriterStartFailure : public SegmentWriterTest, public testing::WithParamInterface<StartFailureCase> {};

// The clock goes from 20.0, where the start fails, to 20.9, where a good sample is refused, and to
// 21.0, where one is accepted. The wait therefore ends at exactly one second, and a usable sample
// before that does not shorten it.
TEST_P(SegmentWriterStartFailure, ReportsRemovesThePartialFileAndWaitsASecond) {
    const StartFailureCase& c = GetParam();
    auto writer = makeWriter(c.source);
    onQueue([&] { clock = 20.0; });
    append(writer, c.sample());
    EXPECT_THAT(faults, ElementsAre(c.fault));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the partial file is removed";

    // Within the second after a failed start nothing is tried.
    MediaSample good = c.source.kind == "video" ? frame(30) : silence(2.0);
    onQueue([&] { clock = 20.9; });
    append(writer, good);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    onQueue([&] {
        EXPECT_EQ(writer->samplesWritten(), 0);
        clock = 21.0;
    });
    // Later than the refused sample, so its timestamp advances in either case and the clock alone
    // decides whether it is written.
    append(writer, c.source.kind == "video" ? frame(31) : silence(2.1));
    onQueue([&] { EXPECT_EQ(writer->samplesWritten(), 1); });
    finish(writer);
    EXPECT_EQ(committed.size(), 1u);
}

// Odd picture sizes fail because 4:2:0 video shares one chroma sample among 2 x 2 pixels, and
// 47,000 Hz is not among the sample rates AAC defines. A sample without a format gets the "Missing
// audio format" text even from a camera.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentWriterStartFailure,
    testing::Values(
        StartFailureCase{"videoIntoAudio", application, [] { return frame(0); },
                         "App: Missing audio format"},
        StartFailureCase{"noFormat", camera,
                         [] {
                             MediaSample s = frame(0);
                             s.format = std::monostate{};
                             return s;
                         },
                         "Cam: Missing audio format"},
        StartFailureCase{"audioIntoVideo", camera, [] { return silence(0); }, "Cam: Unsupported source format"},
        StartFailureCase{"oddFrameSize", camera, [] { return frame(0, true, 161, 91); },
                         "Cam: Unsupported source format"},
        StartFailureCase{"bigEndianPcm", microphone,
                         [] {
                             return silence(0, AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 1, 48000,
                                                                      true, true));
                         },
                         "Mic: Unsupported source format"},
        StartFailureCase{"rateTheEncoderLacks", microphone,
                         [] {
                             return silence(0, AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 1, 47000));
                         },
                         "Mic: Unsupported source format"}),
    [](const testing::TestParamInfo<StartFailureCase>& info) { return std::string(info.param.name); });

// A disk that fills up while a segment is being written, made real with a
// file size limit: writes beyond it fail with EFBIG (SIGXFSZ, which would
// end the process, is ignored). The limit is set in a child process, which
// runs the case below; the case after it checks that the child passed.
constexpr const char* fileSizeLimitVariable = "MIRVAK_TEST_FILE_SIZE_LIMIT";

// Frame i of a run whose pictures are noise, so that each one costs
// kilobytes once encoded.
MediaSample noisyFrame(int i) {
    std::vector<std::uint8_t> pixels(160 * 90 * 4);
    // Seeded by the frame number, so a run can be repeated exactly while its frames differ. The
    // state must not be zero, because the shifts and XORs below would then give zero for good.
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(i);
    for (auto& byte : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return MediaSample::bgraFrame(160, 90, 160 * 4, std::move(pixels), MediaTime::make(1500 + i, 15),
                                  MediaTime::make(1, 15));
}

// The DISABLED_ prefix keeps this out of a normal run, where the limit would affect the other
// tests in the process. The child started by the test below enables it by flag.
TEST_F(SegmentWriterTest, DISABLED_FullDiskInThisProcess) {
    const char* limitText = std::getenv(fileSizeLimitVariable);
    ASSERT_NE(limitText, nullptr) << "run by SegmentWriterFullDisk only";
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit limited = original;
    // Lowers the soft limit alone. The hard limit stays, so the process may raise the soft one
    // again later without special rights.
    limited.rlim_cur = std::stoull(limitText);
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    auto writer = makeWriter(camera);
    int next = 0;
    // Stops at the first fault. The bound of 300 frames, 20 s of video, ends the loop even if no
    // write ever fails.
    for (; next < 300 && faults.empty(); ++next) {
        append(writer, noisyFrame(next));
    }
    finish(writer);
    EXPECT_THAT(faults, testing::Contains(testing::HasSubstr("File too large")));
    EXPECT_THAT(committed, IsEmpty());
    // The unfinished file keeps its temporary name and no record.
    EXPECT_EQ(filesEndingIn(".partial.mov").size(), 1u);
    EXPECT_THAT(filesEndingIn(".segment.json"), IsEmpty());
    EXPECT_EQ(filesEndingIn(".mov").size(), 1u); // the partial one only

    // Space again: the next segment is written and committed as usual.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
    for (int i = 0; i < 15; ++i) {
        // The times lie at least 100 frames after the last noisy one, so they advance whatever
        // frame the failure came at.
        append(writer, frame(next + 100 + i));
    }
    finish(writer);
    ASSERT_EQ(committed.size(), 1u);
    expectCommitted(committed[0]);
}

TEST(SegmentWriterFullDisk, WriteFailingMidSegmentLeavesAnUnlistedPartialFileAndWritingGoesOn) {
    test::ScopedEnvironment environment; // inherited by the child
    environment.set(fileSizeLimitVariable, "65536");
    ChildProcess::Options options;
    // Resolving the link gives the path of this very test program, so the child runs the same
    // build.
    options.executable = std::filesystem::read_symlink("/proc/self/exe");
    // Selects the single disabled case, so the child does not reach this test and start children
    // of its own.
    options.arguments = {"--gtest_filter=SegmentWriterTest.DISABLED_FullDiskInThisProcess",
                         "--gtest_also_run_disabled_tests"};
    const ChildProcess::Output output = ChildProcess::run(options);
    EXPECT_EQ(output.status.code, 0) << output.standardOutput << output.standardError;
    // The exit code is not enough: GoogleTest also returns 0 when a filter matches nothing, for
    // instance after the case has been renamed.
    EXPECT_THAT(output.standardOutput, testing::HasSubstr("[  PASSED  ] 1 test."));
}

// The movie has its final name and the sidecar is written by the time commit is called. When that
// throws, both stay on disk, while the health counts nothing.
TEST_F(SegmentWriterTest, FailedCommitKeepsTheFilesAndCountsNothing) {
    // Throws before the fixture adds the segment to its list, as described at the commit callback.
    commitHook = [](const Segment&) { throw Error("The manifest could not be saved."); };
    auto writer = makeWriter(camera);
    for (int i = 0; i < 3; ++i) {
        append(writer, frame(i));
    }
    finish(writer);

    EXPECT_THAT(faults, ElementsAre("Cam: Commit failed: The manifest could not be saved."));
    EXPECT_EQ(filesEndingIn(".segment.json").size(), 1u);
    EXPECT_THAT(filesEndingIn(".partial.mov"), IsEmpty());
    onQueue([&] {
        EXPECT_EQ(writer->health().committedBytes, 0);
        EXPECT_EQ(writer->health().committedThrough, 0);
        // A failed commit must still end the segment's pending state, or finishing would appear to
        // go on for ever.
        EXPECT_EQ(writer->pending(), 0);
    });
}

TEST_F(SegmentWriterTest, EarlierEpochsFiguresCarryOn) {
    // Set up by hand because makeWriter() starts with empty health. The commit, fault and format
    // callbacks are left unset.
    SegmentWriter::Configuration configuration;
    configuration.source = camera;
    configuration.directory = folder.path();
    configuration.hostStart = hostStart;
    configuration.queue = queue;
    configuration.group = group;
    configuration.health = TrackHealth(camera.id);
    configuration.health.committedBytes = 1000;
    configuration.health.committedThrough = 50;
    auto writer = SegmentWriter::make(std::move(configuration));
    for (int i = 0; i < 3; ++i) {
        append(writer, frame(i));
    }
    finish(writer);
    onQueue([&] {
        EXPECT_GT(writer->health().committedBytes, 1000);
        // Three frames end at 0.2 s, well before 50 s, so the mark keeps the larger value. Bytes
        // are a running total and grow from 1,000.
        EXPECT_EQ(writer->health().committedThrough, 50) << "never moves backwards";
    });
}

TEST_F(SegmentWriterTest, DiagnosticsShowTheOpenWriterOnlyWhileOpen) {
    auto writer = makeWriter(camera);
    onQueue([&] { clock = 42.0; });
    append(writer, frame(0));
    // The same time again, so it is refused. This makes submitted and written differ and leaves a
    // message for the error field.
    append(writer, frame(0));
    nlohmann::json open;
    onQueue([&] { open = writer->diagnostics(); });
    EXPECT_EQ(open["sourceID"], camera.id);
    EXPECT_EQ(open["samplesSubmitted"], 2);
    EXPECT_EQ(open["samplesWritten"], 1);
    EXPECT_EQ(open["pendingSegments"], 0);
    EXPECT_EQ(open["dropped"], 0);
    EXPECT_EQ(open["writerStatus"], 1);
    EXPECT_EQ(open["lastWriterCallbackUptime"], 42.0);
    EXPECT_EQ(open["error"], "Non-advancing sample timestamp");
    // A single accepted frame, from 0 to 1 / 15 s.
    EXPECT_NEAR(open["writtenThrough"].get<double>(), 1.0 / 15, 1e-9);

    finish(writer);
    nlohmann::json closed;
    onQueue([&] { closed = writer->diagnostics(); });
    // The key is left out entirely, not set to null, which is why append() tests for its presence
    // first.
    EXPECT_FALSE(closed.contains("writerStatus"));
    EXPECT_GT(closed["committedBytes"].get<std::int64_t>(), 0);
}

} // namespace
} // namespace mirvak
