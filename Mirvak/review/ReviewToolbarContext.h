#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/meeting/ClipExportRequest.h"
#include "Mirvak/review/ReviewDeepLinkAction.h"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string_view>

namespace mirvak {

class ReviewPlaybackPort;
class ReviewView;

// What a review screen hands the window's toolbar for the meeting's own
// controls: the meeting, the player whose time is the playhead, the two
// ways back into the review's state (open its export sheet, open its clip
// sheet for a request), whether a clip can be cut, whether playback is
// ready, the review's artifact revision, and its link action.
//
// The two ways back go through a guarded pointer to the review that
// published the record, so a record kept after its review went acts on
// nothing.
//
// Threading: GUI thread only.
struct ReviewToolbarContext {
    ArchiveEntry entry;
    QPointer<ReviewPlaybackPort> player;
    QPointer<ReviewView> review;
    bool canExportClip = false;
    bool playbackReady = false;
    std::int64_t revision = 0;
    std::optional<ReviewDeepLinkAction> link;

    explicit ReviewToolbarContext(ArchiveEntry meeting) : entry(std::move(meeting)) {}

    // The review's export sheet flag and clip request.
    void setShowsExport(bool shows) const;
    void setClipRequest(std::optional<ClipExportRequest> request) const;
    // The minute around the player's time now (0 when it cannot tell)
    // inside the recorded extent of the meeting.
    ClipExportRequest clipAroundPlayhead() const;

    // What two records are compared by, in this order, up to the first
    // difference: the meeting's id and title, the player object, clip
    // readiness, revision, playback readiness, and whether a link is
    // present. The bindings, the rest of the entry (folder, state,
    // segments) and the content of a link take no part, so a record rebuilt
    // on every update of a playing review compares equal to the last one.
    // The review compares its state with the published record's key before
    // it makes a new record, which copies the whole entry.
    struct Key {
        std::string_view meetingID;
        std::string_view title;
        const ReviewPlaybackPort* player = nullptr;
        bool canExportClip = false;
        std::int64_t revision = 0;
        bool playbackReady = false;
        bool hasLink = false;

        bool operator==(const Key&) const = default;
    };
    Key key() const;

    friend bool operator==(const ReviewToolbarContext& a, const ReviewToolbarContext& b) { return a.key() == b.key(); }
};

} // namespace mirvak
