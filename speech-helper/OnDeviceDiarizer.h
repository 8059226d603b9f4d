#pragma once

#include "MirvakCore/archive/transcripts/OnDeviceDiarizerSettings.h"

#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace mirvak {

// The speech helper's own speaker diarizer over 16 kHz mono samples.
//
// Per 10 ms frame it measures the level (speech or not, against a tracked
// noise floor), the cepstrum (the speech library's MFCC front end) and the
// pitch (normalised autocorrelation at half rate). Every half second of
// frames is summed into one small record; three consecutive records make
// one fixed-length window (1.5 s) whose embedding is the mean cepstrum
// (c1 to c12) and the mean pitch in semitones of its speech frames. At the
// end the windows are clustered (a bounded set of running clusters, then
// agglomerative merging into at most eight speakers; windows whose half
// seconds differ widely in pitch span a change of speaker and are left
// out), each half second is labelled with the speaker nearest to its own
// embedding (or, with too little speech of its own, to that of the window
// around it), a lone half second between two of another speaker takes
// theirs. Each run of speech is then cut where its labels change, and a
// piece shorter than the shortest turn takes the speaker of the longer
// piece beside it (the falling pitch at the end of a sentence may sit
// nearer another voice than its own). Speakers are numbered in the order
// they are first heard, and the result is handed out as per-frame speaker
// activity, one value per speaker and frame, 100 frames per second: 1 for
// the speaker of a frame inside a turn, 0 elsewhere.
//
// Labels need the whole recording, so `process` returns no chunk; `finish`
// hands out all of them, 30 seconds of frames at a time. Memory: the
// half-second records (about 0.4 MB per hour of audio) and a few blocks of
// samples; the audio itself is never kept.
//
// One thread uses one diarizer; nothing is shared.
class OnDeviceDiarizer {
public:
    struct Chunk {
        std::vector<float> probabilities; // frames × speakers(), row after row
        std::int64_t frames = 0;
    };

    explicit OnDeviceDiarizer(const OnDeviceDiarizerSettings& settings = OnDeviceDiarizerSettings::current());
    ~OnDeviceDiarizer();
    OnDeviceDiarizer(const OnDeviceDiarizer&) = delete;
    OnDeviceDiarizer& operator=(const OnDeviceDiarizer&) = delete;

    // Columns of the activity rows: the most speakers told apart.
    std::int64_t speakers() const;

    // Buffers samples in order and analyses every frame they complete.
    void append(const float* samples, std::size_t count);
    // Chunk results for the audio so far: always none (see above).
    std::vector<Chunk> process();
    // Analyses what is left and hands out the activity of every frame,
    // ceil(samples / 160) frames in all, in time order.
    void finish(const std::function<void(const Chunk&)>& chunk);

    // Frames analysed so far.
    std::int64_t frames() const;

private:
    struct Front;
    static constexpr std::size_t cepstra = 12;

    // One half second of frames, summed.
    struct Hop {
        std::array<float, cepstra> cepstrum{};
        float semitones = 0;
        std::uint16_t speechFrames = 0;
        std::uint16_t voicedFrames = 0;
    };
    using Embedding = std::array<double, cepstra + 1>;
    // Frames [start, end) of one speaker.
    struct Turn {
        std::int64_t start = 0;
        std::int64_t end = 0;
        int speaker = 0;
    };

    void analyse(bool finishing);
    void analyseFrame(const float* samples, std::size_t available, const float* cepstrum);
    double pitch(const float* samples, std::size_t available) const;
    bool embedding(const Hop& sum, std::int64_t leastSpeech, std::int64_t leastVoiced, Embedding& out) const;
    std::vector<Embedding> cluster() const;
    // The runs of speech long enough to count, cut into turns by the hops'
    // labels, short pieces absorbed, speakers numbered by first turn.
    std::vector<Turn> speakerTurns(const std::function<int(std::int64_t hop)>& labelOf) const;
    // Gives the shortest piece shorter than the shortest turn the speaker
    // of its longer neighbour, until none is left or one piece remains.
    void absorbShortPieces(std::vector<Turn>& pieces) const;

    OnDeviceDiarizerSettings settings_;
    std::unique_ptr<Front> front_;
    std::vector<float> pending_;    // samples from pendingStart_ on
    std::int64_t pendingStart_ = 0; // sample index of pending_[0]
    std::int64_t samples_ = 0;      // samples appended
    std::int64_t frame_ = 0;        // frames analysed
    // The first frame sets it.
    double noiseFloor_ = std::numeric_limits<double>::infinity();
    std::vector<Hop> hops_;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs_; // speech frames [start, end)
    std::deque<std::vector<float>> cepstralQueue_;            // front-end frames not yet analysed
    std::int64_t cepstralQueueStart_ = 0;
};

} // namespace mirvak
