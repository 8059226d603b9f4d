#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ClipPlan.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/platform/Uuid.h"

#include <optional>
#include <string>

namespace mirvak {

// A request to open the clip export sheet for one stretch of a meeting,
// with a text naming where the clip came from.
struct ClipExportRequest {
    Uuid id = Uuid::random();
    ClipTimeRange range;
    std::optional<std::string> context;

    // The minute around `playhead` (seconds; a value that is not finite or
    // is negative counts as 0), kept inside a recording of `duration`, with
    // the context "Around the playhead at <timecode>".
    static ClipExportRequest aroundPlayhead(double playhead, double duration);
    // From 15 s before the moment to 45 s after it, kept inside a recording
    // of `meetingDuration`, with the context "Marked moment at <timestamp>".
    static ClipExportRequest markedMoment(const MomentMarker& marker, double meetingDuration);
    // A transcript passage with two seconds either side, kept inside the
    // recording, with the context "Transcript passage at <timecode of its
    // start>".
    static ClipExportRequest transcriptPassage(const TranscriptUtterance& passage, double meetingDuration);

    bool operator==(const ClipExportRequest&) const = default;
};

} // namespace mirvak
