#pragma once

#include <optional>

namespace mirvak {

// How a passage row stands out while the recording plays: where it lies
// relative to the passage at the playhead (none: no emphasis) and whether
// the user follows playback ("lyrics": the others dim and shrink a little).
struct TranscriptLyricEmphasis {
    enum class Position { played,
                          current,
                          upcoming };

    std::optional<Position> position;
    bool lyrics = false;

    bool operator==(const TranscriptLyricEmphasis&) const = default;

    // The scale of the passage text, anchored at its leading edge.
    double scale() const {
        const bool shrinks = lyrics && (position == Position::played || position == Position::upcoming);
        return shrinks ? 0.97 : 1.0;
    }
    // An upcoming passage dims whether or not the user follows; a played
    // one only while following.
    double opacity() const {
        if (position == Position::upcoming) {
            return 0.3;
        }
        if (position == Position::played && lyrics) {
            return 0.55;
        }
        return 1.0;
    }
};

} // namespace mirvak
