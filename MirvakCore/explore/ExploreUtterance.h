#pragma once

#include "MirvakCore/platform/SharedText.h"

#include <string>

namespace mirvak {

// One transcript line as Explore holds it: trimmed text, a finite start, an
// end never before the start, and the speaker label ("You" on the user's
// own microphone, "Others" where the transcript names nobody).
struct ExploreUtterance {
    std::string id;
    // Shared by the lines of one source.
    SharedText sourceID;
    double start = 0;
    double end = 0;
    std::string text;
    // Shared by the meeting's lines of one label.
    SharedText speaker;
    bool isMine = false;

    bool operator==(const ExploreUtterance&) const = default;
};

} // namespace mirvak
