#include "Mirvak/review/ClipExportRequest.h"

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
    request.range = ClipPlanner::suggestedRange(marker.offset - 15, marker.offset + 45, meetingDuration);
    request.context = "Marked moment at " + marker.timestamp();
    return request;
}

} // namespace mirvak
