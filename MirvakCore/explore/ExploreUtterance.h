#pragma once

#include "MirvakCore/platform/SharedText.h"
#include "MirvakCore/platform/SharedTextSlice.h"

namespace mirvak {

// One transcript line as Explore holds it: trimmed text, a finite start, an
// end never before the start, and the speaker label ("You" on the user's
// own microphone, "Others" where the transcript names nobody).
//
// A meeting made by ExploreMeeting::make keeps the ids and texts of all its
// lines in one block, which the moments of its lines share.
struct ExploreUtterance {
    SharedTextSlice id;
    // Shared by the lines of one source.
    SharedText sourceID;
    double start = 0;
    double end = 0;
    SharedTextSlice text;
    // Shared by the meeting's lines of one label.
    SharedText speaker;
    bool isMine = false;

    bool operator==(const ExploreUtterance&) const = default;
};

} // namespace mirvak
