#include "Mirvak/review/ReviewToolbarContext.h"

#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewView.h"

namespace mirvak {

void ReviewToolbarContext::setShowsExport(bool shows) const {
    if (review) {
        review->setShowsExport(shows);
    }
}

void ReviewToolbarContext::setClipRequest(std::optional<ClipExportRequest> request) const {
    if (review) {
        review->setClipRequest(std::move(request));
    }
}

ClipExportRequest ReviewToolbarContext::clipAroundPlayhead() const {
    // aroundPlayhead counts a time that is not finite or is negative as 0.
    const std::optional<double> time = player ? player->currentTime() : std::nullopt;
    return ClipExportRequest::aroundPlayhead(time.value_or(0), entry.meeting.duration());
}

bool operator==(const ReviewToolbarContext& a, const ReviewToolbarContext& b) {
    return a.entry.meeting.id() == b.entry.meeting.id() && a.entry.meeting.title() == b.entry.meeting.title() &&
           a.player.data() == b.player.data() && a.canExportClip == b.canExportClip && a.revision == b.revision &&
           a.playbackReady == b.playbackReady && a.link.has_value() == b.link.has_value();
}

} // namespace mirvak
