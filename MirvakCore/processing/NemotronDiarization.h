#pragma once

#include "MirvakCore/archive/transcripts/DiarizationEvidence.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mirvak {

// The rules of speaker diarization that do not depend on where the
// diarizer runs.
struct NemotronDiarization {
    // Turns frame-wise speaker probabilities (100 frames per second) into
    // speaker turns. A probability above 0.5 opens a stretch for its speaker
    // at the current frame; 0.5 or less closes an open one. A turn runs from
    // its opening frame to the closing frame, never past `duration`, and is
    // kept only when it is not empty.
    class FrameThreshold {
    public:
        static constexpr double framesPerSecond = 100;

        // `speakers` is never negative.
        FrameThreshold(std::int64_t speakers, double duration);

        // `probabilities` holds `frameCount` rows of `speakers()` values, row
        // after row; a count of 0 does nothing. Callers pass no negative
        // count and no shorter array.
        void append(const std::vector<float>& probabilities, std::int64_t frameCount);
        void append(const float* probabilities, std::int64_t frameCount);
        // Closes every open stretch at the current frame and returns all
        // turns by start, then the smaller speaker.
        std::vector<SpeakerTurn> finish();

        std::int64_t speakers() const { return speakers_; }
        double duration() const { return duration_; }
        // Frames appended so far.
        std::int64_t frame() const { return frame_; }
        // Turns closed so far, in closing order.
        const std::vector<SpeakerTurn>& turns() const { return turns_; }

    private:
        void close(std::int64_t speaker, std::int64_t at);

        std::int64_t speakers_;
        double duration_;
        std::int64_t frame_ = 0;
        std::vector<std::optional<std::int64_t>> open_;
        std::vector<SpeakerTurn> turns_;
    };

    // Sorts turns by start, ties by the smaller speaker, keeping the order
    // of equal turns.
    static void sortTurns(std::vector<SpeakerTurn>& turns);
};

} // namespace mirvak
