#pragma once

#include "MirvakCore/analytics/PitchTracker.h"
#include "MirvakCore/analytics/SentimentDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <map>
#include <string>
#include <vector>

namespace mirvak {

// Assigns pitch frames to the utterances of one transcript by time (start
// inclusive, end exclusive; overlapping utterances all count a frame) and
// condenses each utterance's frames into an `AcousticMeasurement`. Frames
// must arrive in non-decreasing time: windows the cursor has passed are
// not visited again until `resetCursor`.
class AcousticAccumulator {
public:
    explicit AcousticAccumulator(const std::vector<TranscriptUtterance>& utterances);

    // `offset` places the frames' times on the transcript's time line.
    void add(const std::vector<AcousticFrame>& frames, double offset);
    void resetCursor() { cursor_ = 0; }
    // By utterance id, for the utterances that received a frame.
    std::map<std::string, AcousticMeasurement> measurements() const;

private:
    struct Window {
        std::string id;
        double start = 0;
        double end = 0;
        std::vector<float> f0;
        std::vector<float> energy;
        std::int64_t frames = 0;
    };
    std::vector<Window> windows_;
    std::size_t cursor_ = 0;
};

} // namespace mirvak
