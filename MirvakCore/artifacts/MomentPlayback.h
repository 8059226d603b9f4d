#pragma once

#include "MirvakCore/artifacts/MomentSuggestion.h"

#include <optional>
#include <string>

namespace mirvak {

class Meeting;
struct MomentMarker;

// Which recorded track to play for a marked moment, from where, and whether
// any media lies near it.
struct MomentPlayback {
    std::string sourceID; // the source (track) to play
    double start = 0;     // seconds on the meeting's timeline, never negative
    bool hasMedia = false;

    bool operator==(const MomentPlayback&) const = default;

    // The source is the suggestion's, else `microphone` when not empty, else
    // the meeting application's audio. Playback starts 3 s before the
    // suggested utterance (before the moment without one), unless the
    // moment's own 10-second lead-in starts earlier, never before 0.
    // `hasMedia` holds when a segment of a source other than a microphone,
    // or of the chosen microphone, starts by 5 s after the moment and ends
    // after the start. Pure; never fails.
    MomentPlayback(const MomentMarker& marker, const std::optional<MomentSuggestion>& suggestion,
                   const Meeting& meeting, const std::string& microphone);
    MomentPlayback() = default;
};

} // namespace mirvak
