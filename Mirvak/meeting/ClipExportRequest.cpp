/*
 * Turns a playhead, a marked moment or a transcript passage into a range with a context text: each
 * function adds fixed margins around its time and leaves fitting the result into the recording to
 * ClipPlanner::suggestedRange.
 */
#include "Mirvak/meeting/ClipExportRequest.h"

#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/artifacts/ClipTimecode.h"

#include <cmath>

namespace mirvak {

ClipExportRequest ClipExportRequest::aroundPlayhead(double playhead, double duration) {
    const double time = std::isfinite(playhead) && playhead >= 0 ? playhead : 0;
    ClipExportRequest request;
    // The planner keeps the minute whole: near the start it moves the range
    // later rather than shortening it.
    request.range = ClipPlanner::suggestedRange(time - 30, time + 30, duration);
    request.context = "Around the playhead at " + ClipTimecode::format(time);
    return request;
}

ClipExportRequest ClipExportRequest::markedMoment(const MomentMarker& marker, double meetingDuration) {
    ClipExportRequest request;
    // An offset of 100 s asks for 85 to 145, a whole minute weighted towards what followed the
    // mark.
    request.range = ClipPlanner::suggestedRange(marker.offset - 15, marker.offset + 45, meetingDuration);
    request.context = "Marked moment at " + marker.timestamp();
    return request;
}

ClipExportRequest ClipExportRequest::transcriptPassage(const TranscriptUtterance& passage, double meetingDuration) {
    const double from = std::isfinite(passage.start) && passage.start >= 0 ? passage.start : 0;
    // An end that is not finite falls back to the start, so a passage from 20 s asks for 18 to 22.
    const double to = std::isfinite(passage.end) ? passage.end : from;
    ClipExportRequest request;
    request.range = ClipPlanner::suggestedRange(from - 2, to + 2, meetingDuration);
    request.context = "Transcript passage at " + ClipTimecode::format(from);
    return request;
}

} // namespace mirvak
