#pragma once

#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <functional>
#include <string>

namespace mirvak {

// Which track plays a marked moment and from where.
struct MomentPlayback {
    std::string sourceID;
    double start = 0;
    bool operator==(const MomentPlayback&) const = default;

    // The preferred microphone (else the meeting's first source) from the
    // marker's context start.
    static MomentPlayback standard(const MomentMarker& marker, const Meeting& meeting, const std::string& microphone);
};

// The choice as the recorder asks for it; the meeting artifacts supply
// their own rule through the recorder's environment.
using MomentPlaybackChooser =
    std::function<MomentPlayback(const MomentMarker& marker, const Meeting& meeting, const std::string& microphone)>;

} // namespace mirvak
