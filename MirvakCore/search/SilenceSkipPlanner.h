#pragma once

#include "MirvakCore/search/SilenceSkipPlan.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class Meeting;
struct TranscriptDocument;

// Builds the silence-skip plan of a meeting from its manifest and its
// transcripts. Pure functions: no files, clocks or threads.
namespace SilenceSkipPlanner {

struct Configuration {
    double minimumSilence = 2;  // a gap between speech shorter than this is never skipped
    double padding = 0.4;       // silence left audible after and before speech
    double minimumSkip = 0.3;   // a padded gap shorter than this is not worth a jump

    static Configuration standard() { return {}; }

    friend bool operator==(const Configuration&, const Configuration&) = default;
};

// Speech is every utterance of the newest transcript of each source of
// this meeting, plus every recorded stretch of each counted audio source
// that has no transcript (the application's audio, and the microphone
// `microphoneID` names; never video, never another microphone). Without
// any transcript nothing is skipped.
SilenceSkipPlan plan(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts,
                     const std::optional<std::string>& microphoneID, const Configuration& configuration);

// The padded gaps between the given speech on a timeline of `duration`
// seconds. Speech is clamped to the timeline; invalid intervals are
// dropped. No padding at the very start and end of the timeline.
SilenceSkipPlan plan(const std::vector<SilenceSkipInterval>& speech, double duration,
                     const Configuration& configuration);

} // namespace SilenceSkipPlanner

} // namespace mirvak
