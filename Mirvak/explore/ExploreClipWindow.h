#pragma once

namespace mirvak {

struct ExploreMoment;

// The stretch of a recording a clip of one moment plays, in seconds of the
// meeting's timeline: a short lead-in before the moment, a short tail after
// its end (a moment without an end counts as 12 s long), never before 0 and
// never more than 90 s in all.
struct ExploreClipWindow {
    static constexpr double leadIn = 0.4;
    static constexpr double tail = 0.6;
    static constexpr double lengthWithoutEnd = 12;
    static constexpr double longest = 90;

    double start = 0;
    double stop = 0;

    static ExploreClipWindow of(const ExploreMoment& moment);

    bool operator==(const ExploreClipWindow&) const = default;
};

} // namespace mirvak
