#include "Mirvak/platform/ApplicationAudioCapture.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/app/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace mirvak {
namespace {

using test::Collected;

class ApplicationAudioCaptureTest : public ::testing::Test {
protected:
    void record(pid_t process) {
        capture = std::make_unique<ApplicationAudioCapture>(
            process, [this](MediaSample sample) { blocks.add(std::move(sample)); },
            [this](const DomainError& error) { stops.add(error.description()); });
        capture->start();
    }

    // Waits until `seconds` of audio arrived.
    std::vector<MediaSample> collect(double seconds) {
        auto enough = [seconds](const std::vector<MediaSample>& seen) {
            return static_cast<double>(seen.size()) * ApplicationAudioCapture::blockFrames /
                       ApplicationAudioCapture::sampleRate >=
                   seconds;
        };
        EXPECT_TRUE(blocks.waitUntil(enough));
        return blocks.values();
    }

    // The left channel's samples of the blocks whose time lies in
    // [from, to) seconds after the first block.
    static std::vector<float> between(const std::vector<MediaSample>& seen, double from, double to) {
        std::vector<float> samples;
        double start = seen.front().presentationTime.seconds();
        for (const auto& block : seen) {
            double at = block.presentationTime.seconds() - start;
            if (at >= from && at < to) {
                auto values = test::floatSamples(block);
                samples.insert(samples.end(), values.begin(), values.end());
            }
        }
        return samples;
    }

    static double tone(const std::vector<float>& samples, double frequency) {
        return test::toneAmplitude(samples, 2, 0, ApplicationAudioCapture::sampleRate, frequency);
    }

    // The tone's presence in each tenth of a second from `from` to `to`:
    // '#' plainly there, '.' plainly absent, '~' in between. Players starve
    // now and then while the machine runs the whole suite, so a tone may
    // show short holes that are really in what was played.
    static std::string profile(const std::vector<MediaSample>& seen, double frequency, double from, double to) {
        std::string result;
        for (double t = from; t + 0.1 <= to + 1e-9; t += 0.1) {
            double level = tone(between(seen, t, t + 0.1), frequency);
            // The test tones play at an eighth of full scale.
            result += level > 0.06 ? '#' : level < 0.005 ? '.' : '~';
        }
        return result;
    }

    // How many seconds of the tone of `frequency` were heard between `from`
    // and `to`: a tenth of a second that carries the tone for part of its
    // length shows that part of the full level.
    static double heardSeconds(const std::vector<MediaSample>& seen, double frequency, double from, double to) {
        double heard = 0;
        for (double t = from; t + 0.1 <= to + 1e-9; t += 0.1) {
            // The test tones play at an eighth of full scale.
            heard += std::min(tone(between(seen, t, t + 0.1), frequency) / 0.125, 1.0) * 0.1;
        }
        return heard;
    }

    static double recordedSeconds(const std::vector<MediaSample>& seen) {
        return static_cast<double>(seen.size()) * ApplicationAudioCapture::blockFrames /
               ApplicationAudioCapture::sampleRate;
    }

    double recordedSeconds() const { return recordedSeconds(blocks.values()); }

    Collected<MediaSample> blocks;
    Collected<std::string> stops;
    std::unique_ptr<ApplicationAudioCapture> capture;
};

TEST_F(ApplicationAudioCaptureTest, RecordsWhatTheWindowsProcessTreePlaysAndNothingElse) {
    // The window's process plays 440 Hz, its child 660 Hz; an unrelated
    // process plays 1000 Hz and this process 1500 Hz on the same output.
    test::OtherProcessTone other(1000);
    test::TonePlayer own("speakers", 1500, 0.5);
    test::TestWindow::Options options;
    options.toneFrequency = 440;
    options.childToneFrequency = 660;
    test::TestWindow window(options);
    // Record once everything plays.
    test::SoundServer server;
    server.playbackStreamNamed(other.streamName());
    server.playbackStreamNamed(window.childToneStreamName());
    server.awaitPlaybackStream("application.process.id", std::to_string(window.processID()));
    record(window.processID());
    auto seen = collect(3.5);
    capture->stop();
    EXPECT_TRUE(stops.values().empty());

    std::vector<float> late = between(seen, 1.0, 3.0);
    ASSERT_GT(late.size(), 48000u);
    EXPECT_LT(tone(late, 440), 0.2);
    for (auto [frequency, present] : {std::pair{440.0, true}, {660.0, true}, {1000.0, false}, {1500.0, false}}) {
        std::string shown = profile(seen, frequency, 1.0, 3.0);
        if (present) {
            EXPECT_GE(std::count(shown.begin(), shown.end(), '#'), 12) << frequency << " Hz: " << shown;
        } else {
            EXPECT_EQ(shown, std::string(20, '.')) << frequency << " Hz";
        }
    }
}

TEST_F(ApplicationAudioCaptureTest, IsAContinuousClockDrivenStreamThatCarriesSilence) {
    // A process that plays nothing.
    test::TestProcess quiet({"sleep", "30"});
    double started = hostUptime();
    record(quiet.processID());
    auto seen = collect(1.0);
    capture->stop();
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.front().presentationTime.seconds(), started, 0.05);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].sampleCount, ApplicationAudioCapture::blockFrames);
        EXPECT_EQ(*seen[i].audioFormat(), AudioFormat::linearPCM(AudioFormat::SampleType::float32, 2, 48000));
        EXPECT_EQ(test::rootMeanSquare(test::floatSamples(seen[i])), 0.0);
        if (i > 0) {
            EXPECT_EQ(seen[i].presentationTime, seen[i - 1].presentationTime + seen[i - 1].duration);
        }
    }
}

TEST_F(ApplicationAudioCaptureTest, FollowsStreamsThatComeAndGo) {
    // The process tree starts playing after a second, from a child of its
    // shell, and stops three seconds later; the capture runs throughout.
    test::TestProcess player({"sh", "-c", "sleep 1; " + test::tonePipeline(440, 3.0)});
    record(player.processID());
    // However late a busy machine lets the player start, its stream is gone
    // once it exited: record until then and a second and a half beyond.
    ASSERT_TRUE(player.waitForExit(std::chrono::seconds(60)));
    auto seen = collect(recordedSeconds() + 1.5);
    capture->stop();

    // Silence first, the tone for about as long as it played, then silence.
    const double length = recordedSeconds(seen);
    std::string shown = profile(seen, 440, 0.0, length);
    SCOPED_TRACE(shown);
    std::size_t first = shown.find('#');
    std::size_t last = shown.rfind('#');
    ASSERT_NE(first, std::string::npos);
    // Silence first; the tenths where the tone sets in may carry only part
    // of it ('~'), however many a starved player stretches its start over.
    const std::size_t onset = shown.find_first_not_of('.');
    EXPECT_GE(onset, 8u);
    EXPECT_EQ(shown.find_first_not_of('~', onset), first);
    // A starved player leaves holes in its tone and plays the rest later,
    // so the tone is measured by how much of it was heard, not by which
    // tenths of a second carry it: most of its three seconds, never more.
    double heard = heardSeconds(seen, 440, 0.0, length);
    EXPECT_GE(heard, 2.0);
    EXPECT_LE(heard, 3.4);
    // Silence after it, again past the tenths that carry its fading end.
    const std::size_t fade = shown.find_first_not_of('~', last + 1);
    ASSERT_NE(fade, std::string::npos);
    EXPECT_LT(fade + 2, shown.size());
    EXPECT_EQ(shown.substr(fade), std::string(shown.size() - fade, '.'));
}

TEST_F(ApplicationAudioCaptureTest, KeepsRecordingAStreamMovedToAnotherOutput) {
    test::SoundServer server;
    std::string headphones = test::SoundServer::uniqueName("headphones");
    std::uint32_t module = server.loadModule("module-null-sink", "sink_name=" + headphones);
    std::string name = test::SoundServer::uniqueName("moving-tone");
    test::TestProcess player({"sh", "-c", test::tonePipeline(440, std::nullopt, name)});
    std::uint32_t stream = server.playbackStreamNamed(name);
    record(player.processID());
    collect(1.0);
    server.movePlaybackStream(stream, headphones);
    auto seen = collect(3.5);
    capture->stop();
    server.unloadModule(module);
    // The tone goes on being heard after the move. A starved player leaves
    // holes, so what counts is how much of it was heard, not which tenths
    // of a second carry it.
    const double length = recordedSeconds(seen);
    EXPECT_GE(heardSeconds(seen, 440, 0.0, length), 1.5) << profile(seen, 440, 0.0, length);
}

TEST_F(ApplicationAudioCaptureTest, WithoutASoundServerStartFails) {
    std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/mirvak-test/native", 1);
    ApplicationAudioCapture missing(::getpid(), [](MediaSample) {}, [](const DomainError&) {});
    try {
        missing.start();
        ADD_FAILURE() << "started";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), "AVFoundationErrorDomain");
    }
    ::setenv("PULSE_SERVER", server.c_str(), 1);
}

TEST(ApplicationAudioCaptureProcessTree, TellsDescendantsFromOthers) {
    test::TestProcess child({"sleep", "30"});
    EXPECT_TRUE(ApplicationAudioCapture::isSameOrDescendant(::getpid(), ::getpid()));
    EXPECT_TRUE(ApplicationAudioCapture::isSameOrDescendant(child.processID(), ::getpid()));
    EXPECT_TRUE(ApplicationAudioCapture::isSameOrDescendant(::getpid(), ::getppid()));
    EXPECT_FALSE(ApplicationAudioCapture::isSameOrDescendant(::getpid(), child.processID()));
    EXPECT_FALSE(ApplicationAudioCapture::isSameOrDescendant(::getppid(), ::getpid()));
    EXPECT_FALSE(ApplicationAudioCapture::isSameOrDescendant(999999999, ::getpid()));
}

} // namespace
} // namespace mirvak
