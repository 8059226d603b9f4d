#pragma once

#include "MirvakCore/artifacts/ClipFormat.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// A stretch of a meeting's timeline, in seconds.
struct ClipTimeRange {
    double start = 0;
    double end = 0;
    double duration() const { return end - start; }
    bool operator==(const ClipTimeRange&) const = default;
};

// One stretch of one segment file placed on the clip's timeline.
struct ClipPiece {
    std::string segmentID;
    std::filesystem::path fileURL; // inside the meeting folder, checked by the planner
    double segmentOffset = 0;      // where the piece starts inside the file, seconds
    double duration = 0;           // seconds
    double destination = 0;        // where it starts on the clip (0 = the clip's first instant)
    bool operator==(const ClipPiece&) const = default;
};

// The pieces one source contributes, in ascending order of their segments'
// starts.
struct ClipTrackPlan {
    std::string sourceID;
    ClipTrackRole role = ClipTrackRole::applicationAudio;
    std::vector<ClipPiece> pieces;
    bool operator==(const ClipTrackPlan&) const = default;
};

// Which media files make a clip, made by `ClipPlanner::plan` and rendered by
// the clip exporter. Every track has a piece; pieces of a track do not
// overlap on the clip timeline; the earliest piece starts at 0 and the last
// ends at `duration()` (each within a microsecond).
struct ClipPlan {
    std::string meetingID;
    ClipFormat format = ClipFormat::audio;
    ClipTimeRange range; // the stretch of the recording the clip covers
    std::vector<ClipTrackPlan> tracks;

    double duration() const { return range.duration(); }
    // The first track of role video, or none.
    const ClipTrackPlan* videoTrack() const;
    // The other tracks, in plan order.
    std::vector<const ClipTrackPlan*> audioTracks() const;

    bool operator==(const ClipPlan&) const = default;
};

} // namespace mirvak
