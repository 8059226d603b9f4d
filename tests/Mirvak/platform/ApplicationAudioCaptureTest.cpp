#include "Mirvak/platform/ApplicationAudioCapture.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/app/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace mirvak {
namespace {

using test::Collected;

// One capture of a process tree and what it delivered.
class TreeRecording {
public:
    explicit TreeRecording(pid_t process)
        : capture_(
              process, [this](MediaSample sample) { blocks_.add(std::move(sample)); },
              [this](const DomainError& error) { stops_.add(error.description()); }) {
        capture_.start();
    }

    void stop() { capture_.stop(); }
    std::vector<std::string> stops() const { return stops_.values(); }
    std::vector<MediaSample> blocks() const { return blocks_.values(); }

    // Waits until `seconds` of audio arrived.
    std::vector<MediaSample> collect(double seconds) {
        EXPECT_TRUE(blocks_.waitUntil([seconds](const std::vector<MediaSample>& seen) {
            return recordedSeconds(seen) >= seconds;
        }));
        return blocks_.values();
    }

    // Waits until every tone of `frequencies` sounds plainly in the newest
    // tenth of a second, and returns how many seconds were recorded by then.
    // A playback stream is there as soon as its player opened it, which can
    // be well over a second before the player's first sound on a busy
    // machine: what counts as playing is what is heard.
    std::optional<double> awaitTones(const std::vector<double>& frequencies) {
        constexpr std::size_t tenth = 2; // blocks of 50 ms
        std::optional<double> heardAt;
        blocks_.waitUntil(
            [&](const std::vector<MediaSample>& seen) {
                if (seen.size() < tenth) {
                    return false;
                }
                std::vector<float> newest;
                for (std::size_t i = seen.size() - tenth; i < seen.size(); ++i) {
                    auto values = test::floatSamples(seen[i]);
                    newest.insert(newest.end(), values.begin(), values.end());
                }
                for (double frequency : frequencies) {
                    if (level(tone(newest, frequency)) != '#') {
                        return false;
                    }
                }
                heardAt = recordedSeconds(seen);
                return true;
            },
            std::chrono::seconds(60));
        return heardAt;
    }

    // The tone's profile over the newest two seconds, to show what was heard
    // when a tone never came.
    std::string newestProfile(double frequency) const {
        auto seen = blocks_.values();
        const double length = recordedSeconds(seen);
        return seen.empty() ? std::string() : profile(seen, frequency, std::max(length - 2.0, 0.0), length);
    }

    static double recordedSeconds(const std::vector<MediaSample>& seen) {
        return static_cast<double>(seen.size()) * ApplicationAudioCapture::blockFrames /
               ApplicationAudioCapture::sampleRate;
    }
    double recordedSeconds() const { return recordedSeconds(blocks_.values()); }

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

    // '#' plainly there, '.' plainly absent, '~' in between. The test tones
    // play at an eighth of full scale.
    static char level(double amplitude) { return amplitude > 0.06 ? '#' : amplitude < 0.005 ? '.' : '~'; }

    // The tone's presence in each tenth of a second from `from` to `to`.
    // Players starve now and then while the machine runs the whole suite,
    // so a tone may show short holes that are really in what was played.
    static std::string profile(const std::vector<MediaSample>& seen, double frequency, double from, double to) {
        std::string result;
        for (double t = from; t + 0.1 <= to + 1e-9; t += 0.1) {
            result += level(tone(between(seen, t, t + 0.1), frequency));
        }
        return result;
    }

    // How many seconds of the tone of `frequency` were heard between `from`
    // and `to`: a tenth of a second that carries the tone for part of its
    // length shows that part of the full level.
    static double heardSeconds(const std::vector<MediaSample>& seen, double frequency, double from, double to) {
        double heard = 0;
        for (double t = from; t + 0.1 <= to + 1e-9; t += 0.1) {
            heard += std::min(tone(between(seen, t, t + 0.1), frequency) / 0.125, 1.0) * 0.1;
        }
        return heard;
    }

private:
    Collected<MediaSample> blocks_;
    Collected<std::string> stops_;
    // Last, so that it stops before what it hands its blocks to goes away.
    ApplicationAudioCapture capture_;
};

TEST(ApplicationAudioCaptureTest, RecordsWhatTheWindowsProcessTreePlaysAndNothingElse) {
    // The window's process plays 440 Hz, its child 660 Hz; an unrelated
    // process plays 1000 Hz and this process 1500 Hz on the same output.
    test::OtherProcessTone other(1000);
    test::TonePlayer own("speakers", 1500, 0.5);
    test::TestWindow::Options options;
    options.toneFrequency = 440;
    options.childToneFrequency = 660;
    test::TestWindow window(options);
    TreeRecording recording(window.processID());
    // The unrelated tree recorded on its own shows when its tone plays.
    TreeRecording unrelated(other.processID());
    // Two seconds from the moment everything plays.
    const std::optional<double> windowHeard = recording.awaitTones({440, 660});
    ASSERT_TRUE(windowHeard) << "440 Hz: " << recording.newestProfile(440) << ", 660 Hz: " << recording.newestProfile(660);
    const std::optional<double> otherHeard = unrelated.awaitTones({1000});
    ASSERT_TRUE(otherHeard) << "1000 Hz: " << unrelated.newestProfile(1000);
    const double windowStart = recording.blocks().front().presentationTime.seconds();
    const double otherStart = unrelated.blocks().front().presentationTime.seconds();
    const double from = std::max(windowStart + *windowHeard, otherStart + *otherHeard);
    auto windowSeen = recording.collect(from - windowStart + 2.0);
    auto otherSeen = unrelated.collect(from - otherStart + 2.0);
    recording.stop();
    unrelated.stop();
    EXPECT_TRUE(recording.stops().empty());
    EXPECT_TRUE(unrelated.stops().empty());

    std::vector<float> played = TreeRecording::between(windowSeen, from - windowStart, from - windowStart + 2.0);
    ASSERT_GT(played.size(), 48000u);
    // Recorded once, not also from the output it plays on.
    EXPECT_LT(TreeRecording::tone(played, 440), 0.2);
    struct Case {
        const char* tree;
        double frequency;
        bool present;
    };
    for (const Case& c : std::initializer_list<Case>{{"window", 440, true},
                                                     {"window", 660, true},
                                                     {"window", 1000, false},
                                                     {"window", 1500, false},
                                                     {"unrelated", 1000, true},
                                                     {"unrelated", 440, false},
                                                     {"unrelated", 660, false},
                                                     {"unrelated", 1500, false}}) {
        const bool ofWindow = std::string(c.tree) == "window";
        const double start = (ofWindow ? from - windowStart : from - otherStart);
        const std::vector<MediaSample>& seen = ofWindow ? windowSeen : otherSeen;
        std::string shown = TreeRecording::profile(seen, c.frequency, start, start + 2.0);
        SCOPED_TRACE(std::string(c.tree) + ", " + std::to_string(static_cast<int>(c.frequency)) + " Hz: " + shown);
        if (c.present) {
            // Its player may starve and leave holes in what it plays: what
            // shows that its stream is recorded is that at least half of the
            // two seconds is heard.
            EXPECT_GE(TreeRecording::heardSeconds(seen, c.frequency, start, start + 2.0), 1.0);
        } else {
            // Where a starved player leaves a hole in a tone that is
            // recorded, the tenth that holds its edges shows a trace of
            // every other frequency; over the two seconds that trace is
            // nothing, while a tone recorded for even a tenth would show.
            EXPECT_EQ(std::count(shown.begin(), shown.end(), '#'), 0);
            EXPECT_LT(TreeRecording::tone(TreeRecording::between(seen, start, start + 2.0), c.frequency), 0.005);
        }
    }
}

TEST(ApplicationAudioCaptureTest, IsAContinuousClockDrivenStreamThatCarriesSilence) {
    // A process that plays nothing.
    test::TestProcess quiet({"sleep", "30"});
    double started = hostUptime();
    TreeRecording recording(quiet.processID());
    auto seen = recording.collect(1.0);
    recording.stop();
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

TEST(ApplicationAudioCaptureTest, FollowsStreamsThatComeAndGo) {
    // The process tree starts playing after a second, from a child of its
    // shell, and stops three seconds later; the capture runs throughout.
    test::TestProcess player({"sh", "-c", "sleep 1; " + test::tonePipeline(440, 3.0)});
    TreeRecording recording(player.processID());
    // However late a busy machine lets the player start, its stream is gone
    // once it exited: record until then and a second and a half beyond.
    ASSERT_TRUE(player.waitForExit(std::chrono::seconds(60)));
    auto seen = recording.collect(recording.recordedSeconds() + 1.5);
    recording.stop();

    // Silence first, the tone for about as long as it played, then silence.
    const double length = TreeRecording::recordedSeconds(seen);
    std::string shown = TreeRecording::profile(seen, 440, 0.0, length);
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
    double heard = TreeRecording::heardSeconds(seen, 440, 0.0, length);
    EXPECT_GE(heard, 2.0);
    EXPECT_LE(heard, 3.4);
    // Silence after it, again past the tenths that carry its fading end.
    const std::size_t fade = shown.find_first_not_of('~', last + 1);
    ASSERT_NE(fade, std::string::npos);
    EXPECT_LT(fade + 2, shown.size());
    EXPECT_EQ(shown.substr(fade), std::string(shown.size() - fade, '.'));
}

TEST(ApplicationAudioCaptureTest, KeepsRecordingAStreamMovedToAnotherOutput) {
    test::SoundServer server;
    std::string headphones = test::SoundServer::uniqueName("headphones");
    std::uint32_t module = server.loadModule("module-null-sink", "sink_name=" + headphones);
    std::string name = test::SoundServer::uniqueName("moving-tone");
    test::TestProcess player({"sh", "-c", test::tonePipeline(440, std::nullopt, name)});
    std::uint32_t stream = server.playbackStreamNamed(name);
    TreeRecording recording(player.processID());
    ASSERT_TRUE(recording.awaitTones({440})) << recording.newestProfile(440);
    // What was recorded by now is all from before the move.
    const double movedAt = recording.recordedSeconds();
    server.movePlaybackStream(stream, headphones);
    auto seen = recording.collect(movedAt + 2.5);
    recording.stop();
    server.unloadModule(module);
    // The tone goes on being heard after the move. A starved player leaves
    // holes, so what counts is how much of it was heard, not which tenths
    // of a second carry it.
    EXPECT_GE(TreeRecording::heardSeconds(seen, 440, movedAt + 0.5, movedAt + 2.5), 1.0)
        << TreeRecording::profile(seen, 440, movedAt + 0.5, movedAt + 2.5);
}

TEST(ApplicationAudioCaptureTest, WithoutASoundServerStartFails) {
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
