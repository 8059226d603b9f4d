/*
 * Passes the toolbar's wishes on to the review that published the record, and builds the clip
 * request and the comparison key from the record itself.
 */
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

ReviewToolbarContext::Key ReviewToolbarContext::key() const {
    // The key's two texts are views, not copies, so it must not outlive the record it was made
    // from.
    return {entry.meeting.id(), entry.meeting.title(), player.data(), canExportClip, revision, playbackReady,
            link.has_value()};
}

} // namespace mirvak
