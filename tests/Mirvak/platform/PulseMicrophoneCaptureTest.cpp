/*
 * Records from test microphones on a real sound server and checks the sound, its timing and the
 * failures reported. A TonePlayer plays into a microphone's sink, the capture hands over samples
 * through its callbacks, and the tests wait on the collected results before judging them. Times
 * are compared with hostUptime() readings taken around the calls, so both must run on the same
 * clock.
 */
#include "Mirvak/platform/PulseMicrophoneCapture.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace mirvak {
namespace {

using test::Collected;
using test::SoundServer;
using test::TestMicrophone;
using test::TonePlayer;

// Collects what a capture delivers. The tests hold their captures as locals, which are destroyed
// before these members, so the callbacks do not outlive the collectors they write to.
class PulseMicrophoneCaptureTest : public ::testing::Test {
protected:
    std::unique_ptr<PulseMicrophoneCapture> makeCapture(const MicrophoneDevice& device) {
        return std::make_unique<PulseMicrophoneCapture>(
            device, [this](MediaSample sample) { buffers.add(std::move(sample)); },
            [this](const std::string& message) { failures.add(message); });
    }

    SoundServer server;
    Collected<MediaSample> buffers;
    Collected<std::string> failures;
};

TEST_F(PulseMicrophoneCaptureTest, RecordsTheMicrophoneContinuouslyOnTheHostClock) {
    TestMicrophone microphone(server);
    TonePlayer tone(microphone.sinkName(), 440, 0.5);
    auto capture = makeCapture({microphone.sourceName(), microphone.description()});
    double started = hostUptime();
    capture->start();
    // The wait adds up the durations of the buffers, so it ends after two seconds of recorded
    // audio, however long that takes to arrive.
    ASSERT_TRUE(buffers.waitUntil([](const auto& seen) {
        double seconds = 0;
        for (const auto& buffer : seen) {
            seconds += buffer.duration.seconds();
        }
        return seconds >= 2.0;
    }));
    capture->stop();
    double stopped = hostUptime();
    EXPECT_TRUE(failures.values().empty());

    auto seen = buffers.values();
    ASSERT_FALSE(seen.empty());
    // The first buffer may reach back up to a second before the start, while the last may end at
    // most 50 ms after the stop returned.
    EXPECT_GE(seen.front().presentationTime.seconds(), started - 1.0);
    EXPECT_LE((seen.back().presentationTime + seen.back().duration).seconds(), stopped + 0.05);
    std::vector<float> tail;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const AudioFormat* format = seen[i].audioFormat();
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(*format, AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000));
        EXPECT_EQ(seen[i].audioByteCount(), seen[i].data().size());
        if (i > 0) {
            // Each buffer starts exactly where the previous one ended: the
            // times come from the sample count, not from when a callback ran.
            EXPECT_EQ(seen[i].presentationTime, seen[i - 1].presentationTime + seen[i - 1].duration) << "buffer " << i;
        }
        // Leaves out the first second of the recording, so that the tone is measured once it is
        // sounding steadily.
        if (seen[i].presentationTime.seconds() >= seen.front().presentationTime.seconds() + 1.0) {
            auto samples = test::floatSamples(seen[i]);
            tail.insert(tail.end(), samples.begin(), samples.end());
        }
    }
    ASSERT_FALSE(tail.empty());
    // The tone must come back at about the level it was played at. Next to nothing at 1000 Hz
    // shows that the level comes from the tone and not from noise or distortion.
    EXPECT_NEAR(test::toneAmplitude(tail, 2, 0, 48000, 440), 0.5, 0.1);
    EXPECT_LT(test::toneAmplitude(tail, 2, 0, 48000, 1000), 0.02);
}

// A microphone records what it hears from the moment it is registered.
// The test microphone hears what is played into a null sink, which on its
// own renders two seconds ahead and so passes nothing new on for that
// long; a quiet stream with a short buffer keeps it live, as a real
// microphone is.
TEST_F(PulseMicrophoneCaptureTest, SoundFromTheRegistrationOnIsRecordedFromItsFirstHundredMilliseconds) {
    TestMicrophone microphone(server);
    // Amplitude 0 makes this stream silent, so it cannot be mistaken for the tone whose onset is
    // sought below.
    TonePlayer live(microphone.sinkName(), 440, 0.0, 0.02);
    ASSERT_TRUE(server.awaitSinkLatencyBelow(microphone.sinkName(), 0.05));
    auto capture = makeCapture({microphone.sourceName(), microphone.description()});
    const double registered = hostUptime();
    capture->start();
    // Started after the capture, so the recording has to contain the tone's very beginning.
    TonePlayer tone(microphone.sinkName(), 440, 0.5, 0.02);
    const double sounding = hostUptime();
    ASSERT_TRUE(buffers.waitUntil([](const auto& seen) {
        double seconds = 0;
        for (const auto& buffer : seen) {
            seconds += buffer.duration.seconds();
        }
        return seconds >= 1.0;
    }));
    capture->stop();

    const auto seen = buffers.values();
    ASSERT_FALSE(seen.empty());
    const double first = seen.front().presentationTime.seconds();
    EXPECT_LE(first, registered + 0.1) << "nothing recorded for " << first - registered << " s";
    // The tone's onset: the first 20 ms that carry it.
    std::vector<float> samples;
    for (const auto& buffer : seen) {
        const auto floats = test::floatSamples(buffer);
        samples.insert(samples.end(), floats.begin(), floats.end());
    }
    // The samples of the channels are interleaved, so positions in the joined list count samples,
    // not frames.
    const auto channels = static_cast<std::size_t>(seen.front().audioFormat()->channelsPerFrame);
    // 960 frames are 20 ms at 48000 frames a second; with two channels that makes 1920 samples.
    const std::size_t window = 960 * channels;
    std::optional<double> onset;
    // Steps through whole windows and ends at the first that carries the tone. A shorter remainder
    // at the end is not examined.
    for (std::size_t at = 0; at + window <= samples.size() && !onset; at += window) {
        const std::vector<float> part(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                      samples.begin() + static_cast<std::ptrdiff_t>(at + window));
        // The threshold lies well below the played 0.5, so a window that the tone fills only in
        // part can already count as its onset.
        if (test::toneAmplitude(part, static_cast<int>(channels), 0, 48000, 440) > 0.2) {
            // Dividing by the channels turns the sample position into frames: position 9600 with
            // two channels is frame 4800, 0.1 s after the first buffer's time. This holds as long
            // as the buffers follow one another without gaps.
            onset = first + static_cast<double>(at / channels) / 48000;
        }
    }
    ASSERT_TRUE(onset) << "the tone was not recorded";
    EXPECT_LE(*onset, sounding + 0.1) << "the tone's first " << *onset - sounding << " s are missing";
}

// The sound server holds as much audio as the source's latency (over half
// a second for the test microphone) before handing it over; a stop must
// not throw that away.
TEST_F(PulseMicrophoneCaptureTest, StopDeliversWhatWasCapturedBeforeIt) {
    TestMicrophone microphone(server);
    TonePlayer tone(microphone.sinkName(), 440, 0.5);
    auto capture = makeCapture({microphone.sourceName(), microphone.description()});
    capture->start();
    ASSERT_TRUE(buffers.waitUntil([](const auto& seen) {
        double seconds = 0;
        for (const auto& buffer : seen) {
            seconds += buffer.duration.seconds();
        }
        return seconds >= 1.0;
    }));
    // Taken just before the stop, and again just after it, to bracket the moment at which the
    // recording has to end.
    const double stopping = hostUptime();
    capture->stop();
    const double stopped = hostUptime();
    const auto seen = buffers.values();
    ASSERT_FALSE(seen.empty());
    // The checks below look at the end of the last buffer alone, so a hole in the middle has to be
    // ruled out here first.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].presentationTime, seen[i - 1].presentationTime + seen[i - 1].duration) << "buffer " << i;
    }
    const double end = (seen.back().presentationTime + seen.back().duration).seconds();
    // The 0.1 s allowed is far less than the half second the server may hold back, so a stop that
    // dropped the held audio would fail here.
    EXPECT_GE(end, stopping - 0.1) << "lost before the stop: " << stopping - end << " s";
    EXPECT_LE(end, stopped) << "delivered from after the stop";
    EXPECT_TRUE(failures.values().empty());
}

TEST_F(PulseMicrophoneCaptureTest, DeviceThatIsNoMicrophoneFailsAsDisconnected) {
    // One name that does not exist, and one with the ending of a monitor source, which is refused
    // in the same way.
    for (std::string id : {"no_such_microphone", "speakers.monitor"}) {
        SCOPED_TRACE(id);
        // A fresh collector for each name, so that exactly one message is expected in both rounds.
        Collected<std::string> messages;
        PulseMicrophoneCapture capture(
            {id, id}, [this](MediaSample sample) { buffers.add(std::move(sample)); },
            [&](const std::string& message) { messages.add(message); });
        capture.start();
        // Read without waiting: the failure has to be reported by the time start() returns.
        EXPECT_EQ(messages.values(), std::vector<std::string>{"Microphone disconnected"});
        capture.stop();
    }
    EXPECT_EQ(buffers.size(), 0u);
}

TEST_F(PulseMicrophoneCaptureTest, UnpluggedWhileRecordingFailsAsDisconnected) {
    TestMicrophone microphone(server);
    auto capture = makeCapture({microphone.sourceName(), microphone.description()});
    capture->start();
    // Waits for audio first, so that the unplugging hits a running recording and not one still
    // being set up.
    ASSERT_TRUE(buffers.waitUntil([](const auto& seen) { return !seen.empty(); }));
    microphone.disconnect();
    // The loss of the device is noticed some time after the disconnection, so the message is
    // waited for.
    ASSERT_TRUE(failures.waitUntil([](const auto& seen) { return !seen.empty(); }));
    EXPECT_EQ(failures.values().front(), "Microphone disconnected");
    capture->stop();
}

TEST_F(PulseMicrophoneCaptureTest, StopEndsDeliveryForGood) {
    TestMicrophone microphone(server);
    auto capture = makeCapture({microphone.sourceName(), microphone.description()});
    capture->start();
    ASSERT_TRUE(buffers.waitUntil([](const auto& seen) { return !seen.empty(); }));
    capture->stop();
    // A second stop must do no harm, and the start that follows must not bring the capture back to
    // life.
    capture->stop();
    // Counted after the stop, because buffers handed over while it runs are still legitimate.
    std::size_t delivered = buffers.size();
    capture->start();
    // A second capture of the same microphone hears half a second of it
    // meanwhile; the stopped one must not.
    Collected<MediaSample> heard;
    // Without this witness an unchanged count could also mean that the microphone had delivered
    // nothing to anyone.
    PulseMicrophoneCapture witness(
        {microphone.sourceName(), microphone.description()},
        [&](MediaSample sample) { heard.add(std::move(sample)); }, [](const std::string&) {});
    witness.start();
    ASSERT_TRUE(heard.waitUntil([](const auto& seen) {
        double seconds = 0;
        for (const auto& buffer : seen) {
            seconds += buffer.duration.seconds();
        }
        return seconds >= 0.5;
    }));
    witness.stop();
    // Neither a late buffer nor a failure message may come from the stopped capture, even though
    // it was asked to start again.
    EXPECT_EQ(buffers.size(), delivered);
    EXPECT_TRUE(failures.values().empty());
}

} // namespace
} // namespace mirvak
