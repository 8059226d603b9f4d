/*
 * Checks how audio samples become pitch and energy frames, and how those frames become one
 * measurement per utterance. PitchTracker receives samples in pieces of any length, keeps what
 * does not yet fill a frame and returns finished frames with a time, an rms and perhaps an F0.
 * AcousticAccumulator takes such frames with a time offset and sorts them into utterance windows
 * with a cursor that moves forward only until it is reset. The signals are synthetic, so the
 * expected values follow from arithmetic.
 */
#include "MirvakCore/analytics/AcousticAccumulator.h"
#include "MirvakCore/analytics/PitchTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace mirvak {
namespace {

// The sentiment job's settings.
PitchTracker jobTracker() { return PitchTracker(16000, 0.032, 0.02, 70, 400); }

std::vector<float> tone(double hertz, double seconds, double amplitude = 0.3) {
    // The conversion truncates, so a length that is not a whole number of samples can only come
    // out shorter.
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / 16000));
    }
    return samples;
}

TEST(PitchTrackerTest, JobSettingsGiveTheirFrameGeometry) {
    const PitchTracker tracker = jobTracker();
    // At 16000 samples a second, 0.032 s is 512 samples and 0.02 s is 320. The lags are periods:
    // 16000 / 400 = 40, and 16000 / 70 = 228.6 becomes 229. A frame needs the window, the longest
    // lag and one more sample: 512 + 229 + 1 = 742.
    EXPECT_EQ(tracker.window(), 512);
    EXPECT_EQ(tracker.hop(), 320);
    EXPECT_EQ(tracker.minimumLag(), 40);
    EXPECT_EQ(tracker.maximumLag(), 229);
    EXPECT_EQ(tracker.frameLength(), 742);

    PitchTracker streaming = jobTracker();
    const auto frames = streaming.append(tone(200, 1));
    ASSERT_GE(frames.size(), 3u);
    // A frame's time is the middle of its 512-sample window, 256 / 16000 = 0.016, and not the
    // middle of all 742 samples. Each hop then adds 0.02.
    EXPECT_DOUBLE_EQ(frames[0].time, 0.016);
    EXPECT_DOUBLE_EQ(frames[1].time, 0.036);
    EXPECT_DOUBLE_EQ(frames[2].time, 0.056);
}

// Tone frequency and the F0 expected (none: no F0 in any frame).
struct ToneCase {
    const char* name;
    double hertz;
    std::optional<double> expected;
    // Used only when an F0 is expected.
    double tolerance;
};

TEST(PitchTrackerTest, SyntheticTones) {
    // In samples, the periods are 80, 320 and 32, against lags of 40 to 229. At 50 Hz no lag
    // reaches a full period, so there is no F0. At 500 Hz one period is too short, but two periods
    // make 64 samples, which reads as 250 Hz.
    const std::vector<ToneCase> cases = {
        {"inRange", 200, 200.0, 0.1},
        {"periodLongerThanLongestLag", 50, std::nullopt, 0},
        {"periodShorterThanShortestLag", 500, 250.0, 2.0},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.name);
        PitchTracker tracker = jobTracker();
        const auto frames = tracker.append(tone(c.hertz, 1));
        ASSERT_FALSE(frames.empty());
        for (const AcousticFrame& frame : frames) {
            // A sine's rms is its amplitude over the square root of 2, about 0.212. The tolerance
            // is needed because the window need not hold whole periods: at 200 Hz it holds 6.4.
            // Frames without F0 must report the energy as well.
            EXPECT_NEAR(frame.rms, 0.3 / std::sqrt(2.0), 0.01);
            if (c.expected) {
                ASSERT_TRUE(frame.f0) << frame.time;
                EXPECT_NEAR(*frame.f0, *c.expected, c.tolerance) << frame.time;
            } else {
                EXPECT_FALSE(frame.f0) << frame.time;
            }
        }
        const auto once = jobTracker().estimate(tone(c.hertz, 0.1));
        EXPECT_EQ(once.has_value(), c.expected.has_value());
    }
    // One sample short of a frame gives no estimate, even though the tone itself is in range.
    EXPECT_FALSE(jobTracker().estimate(tone(200, 741.0 / 16000)));
}

TEST(PitchTrackerTest, SilenceGivesUnvoicedFramesWithoutEnergy) {
    PitchTracker tracker = jobTracker();
    const auto frames = tracker.append(std::vector<float>(16000, 0.0f));
    ASSERT_FALSE(frames.empty());
    for (const AcousticFrame& frame : frames) {
        EXPECT_FALSE(frame.f0);
        EXPECT_EQ(frame.rms, 0);
    }
    // Quiet but not silent: rms kept, no F0.
    const auto quiet = jobTracker().append(tone(200, 0.2, 0.001));
    ASSERT_FALSE(quiet.empty());
    // 200 Hz is within the lags, so it is the low level, an rms of about 0.0007, that withholds
    // the F0.
    EXPECT_FALSE(quiet[0].f0);
    EXPECT_GT(quiet[0].rms, 0);
}

TEST(PitchTrackerTest, ChunkedStreamGivesTheSameFrames) {
    // Pitch and level both change partway, so some frames span the change and would expose samples
    // lost or repeated between chunks.
    std::vector<float> stream = tone(180, 1.3);
    const std::vector<float> other = tone(120, 0.7, 0.5);
    stream.insert(stream.end(), other.begin(), other.end());
    const auto whole = jobTracker().append(stream);

    PitchTracker tracker = jobTracker();
    EXPECT_TRUE(tracker.append(stream.data(), 741).empty()) << "fewer than frameLength samples";
    std::vector<AcousticFrame> chunked;
    // Steps of 7 do not divide the hop of 320, so frame ends fall at varying places inside the
    // chunks. The last chunk may be shorter.
    for (std::size_t at = 741; at < stream.size(); at += 7) {
        const auto frames = tracker.append(stream.data() + at, std::min<std::size_t>(7, stream.size() - at));
        chunked.insert(chunked.end(), frames.begin(), frames.end());
    }
    // Compared without tolerance: the way the stream is cut must not alter the results at all.
    EXPECT_EQ(chunked, whole);
}

std::vector<TranscriptUtterance> utterances(const std::vector<std::tuple<const char*, double, double>>& windows) {
    std::vector<TranscriptUtterance> result;
    for (const auto& [id, start, end] : windows) {
        TranscriptUtterance utterance;
        utterance.id = id;
        utterance.start = start;
        utterance.end = end;
        result.push_back(utterance);
    }
    return result;
}

TEST(AcousticAccumulatorTest, AssignsFramesStartInclusiveEndExclusive) {
    // The windows are deliberately not in order of time; the accumulator has to cope with that
    // itself.
    AcousticAccumulator accumulator(utterances({{"b", 2, 3}, {"a", 1, 2}, {"none", 5, 6}}));
    accumulator.add({{0.5, 120.0f, 0.1f}, {0.0, 100.0f, 0.1f}}, 1.0); // at 1.5 and 1.0
    accumulator.add({{1.0, 130.0f, 0.1f}}, 1.0);                      // at 2.0: b only
    const auto measurements = accumulator.measurements();
    // An utterance that received no frame is missing from the map, so look it up with contains
    // before using at.
    EXPECT_EQ(measurements.size(), 2u);
    EXPECT_FALSE(measurements.contains("none"));
    // The frame at 1.0 came after the cursor passed nothing yet: counted.
    EXPECT_EQ(measurements.at("a").frames, 2);
    EXPECT_EQ(measurements.at("b").frames, 1);
    EXPECT_EQ(measurements.at("b").medianF0, 130.0);
    EXPECT_FALSE(measurements.at("b").f0VariabilitySemitones) << "one voiced frame";
}

TEST(AcousticAccumulatorTest, FramesOutOfOrderNeedResetCursor) {
    AcousticAccumulator accumulator(utterances({{"a", 0, 1}, {"b", 1, 2}}));
    // A frame at 1.5 moves the cursor past "a", which ended at 1. The next frame, at 0.5, is
    // therefore lost.
    accumulator.add({{1.5, std::nullopt, 0.2f}}, 0);
    accumulator.add({{0.5, std::nullopt, 0.2f}}, 0);
    EXPECT_FALSE(accumulator.measurements().contains("a"));
    accumulator.resetCursor();
    accumulator.add({{0.5, std::nullopt, 0.2f}}, 0);
    // The count is 1 and not 2: the reset lets later frames reach "a" but does not bring back the
    // lost one.
    EXPECT_EQ(accumulator.measurements().at("a").frames, 1);
}

TEST(AcousticAccumulatorTest, MeasuresMedianVariabilityAndEnergy) {
    AcousticAccumulator accumulator(utterances({{"u", 0, 1}, {"silent", 1, 2}}));
    accumulator.add({{0.1, 100.0f, 0.1f}, {0.2, 200.0f, 0.3f}, {1.1, std::nullopt, 0.0f}}, 0);
    const auto measurements = accumulator.measurements();
    const AcousticMeasurement& u = measurements.at("u");
    EXPECT_EQ(u.frames, 2);
    EXPECT_EQ(u.voicedFrames, 2);
    // With an even number of voiced frames the median is the mean of the middle two, here (100 +
    // 200) / 2.
    EXPECT_NEAR(*u.medianF0, 150, 1e-9);
    // 200 Hz lies 12 semitones above 100 Hz, so each is 6 from their mean. Dividing by the count
    // gives 6; dividing by one less would give about 8.5.
    EXPECT_NEAR(*u.f0VariabilitySemitones, 6.0, 1e-9);
    // The average is taken over power and not over decibels: (0.01 + 0.09) / 2 = 0.05.
    EXPECT_NEAR(*u.meanEnergyDB, 10 * std::log10(0.05), 1e-6);
    EXPECT_NEAR(*u.meanEnergyDB, -13.01, 0.005);
    const AcousticMeasurement& silent = measurements.at("silent");
    EXPECT_EQ(silent.frames, 1);
    EXPECT_EQ(silent.voicedFrames, 0);
    EXPECT_FALSE(silent.medianF0);
    // Zero energy has no finite logarithm, so the level is left empty while the frame still
    // counts.
    EXPECT_FALSE(silent.meanEnergyDB);
}

} // namespace
} // namespace mirvak
