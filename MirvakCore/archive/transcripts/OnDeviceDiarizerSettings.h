#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mirvak {

// The tuning of the speech helper's own speaker diarizer. The values live
// here, below everything that names the runtime, because the runtime's
// fingerprint is a digest of them: any change of a value or of the
// algorithm version gives a new fingerprint, so jobs planned for the old
// tuning are refused by the helper instead of mixing two labellings.
struct OnDeviceDiarizerSettings {
    // Raised whenever the algorithm changes in a way the table does not show.
    static constexpr const char* algorithmVersion = "energy-mfcc-pitch-agglomerative-2";

    // Audio: 16 kHz mono, one feature frame per 10 ms.
    std::int64_t sampleRate = 16000;
    std::int64_t frameShift = 160;    // samples
    std::int64_t analysisFrame = 400; // samples of the energy window

    // Speech/non-speech by energy: a frame is speech when its level is above
    // `speechFloor` and `speechAboveNoise` above the tracked noise floor,
    // which starts at the first frame's level, follows quieter frames at once
    // and rises by `noiseRise` per frame.
    double speechFloor = -50;     // dBFS
    double speechAboveNoise = 12; // dB
    double noiseRise = 0.02;      // dB per frame
    // Pauses up to this long inside speech are bridged; shorter speech runs
    // are dropped as clicks.
    std::int64_t bridgedPauseFrames = 25;
    std::int64_t shortestRunFrames = 8;

    // Pitch by normalised autocorrelation of the audio at half rate.
    double lowestPitch = 60;        // Hz
    double highestPitch = 400;      // Hz
    double voicing = 0.45;          // least autocorrelation peak of a voiced frame
    std::int64_t pitchWindow = 256; // samples at 8 kHz

    // Fixed-length windows whose speech frames make one embedding.
    std::int64_t windowFrames = 150;
    std::int64_t hopFrames = 50;
    std::int64_t leastSpeechFrames = 40;
    std::int64_t leastVoicedFrames = 10;
    // A window whose half seconds differ this much in mean pitch most
    // likely spans a change of speaker; it takes no part in clustering.
    double mixedPitchSpread = 3.5; // semitones

    // Embedding distance: Euclidean over the cepstral means (c1 to c12) and
    // the mean pitch in semitones, each divided by its scale (about the
    // spread of that value within one voice over half a second).
    std::array<double, 12> cepstralScale{0.5, 0.2, 0.25, 0.15, 0.1, 0.09, 0.08, 0.08, 0.08, 0.06, 0.05, 0.05};
    double pitchScale = 1.0; // semitones
    // A half second with this much speech (and a third as much voiced) is
    // labelled by its own embedding, else by the window around it.
    std::int64_t ownLabelFrames = 20;
    // Inside one run of speech, a speaker's stretch shorter than this takes
    // the speaker of the longer stretch beside it: the end of a sentence,
    // whose falling pitch may sit nearer another voice, stays with its
    // speaker, and a change of speaker within a run leaves at least this
    // much to either side.
    std::int64_t shortestTurnFrames = 200;

    // Clustering: windows join running clusters closer than
    // `clusterRadius`, at most `runningClusters` of them (the closest pair is
    // merged when one more is needed); at the end clusters closer than
    // `speakerDistance` are merged, at most `maximumSpeakers` remain, and a
    // cluster holding less than `leastShare` of the windows joins its
    // nearest neighbour.
    double clusterRadius = 2.5;
    std::int64_t runningClusters = 64;
    double speakerDistance = 4.5;
    std::int64_t maximumSpeakers = 8;
    double leastShare = 0.04;

    // The one tuning in use.
    static const OnDeviceDiarizerSettings& current();

    // "name=value" lines in a fixed order, preceded by the algorithm version:
    // the text the runtime fingerprint digests.
    std::string table() const;
};

} // namespace mirvak
