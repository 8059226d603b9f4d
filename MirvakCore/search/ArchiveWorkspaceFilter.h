#pragma once

#include "MirvakCore/search/ArchiveDurationFilter.h"
#include "MirvakCore/search/ArchiveMediaFilter.h"
#include "MirvakCore/search/MeetingWorkspaceMetadata.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The archive browser's organisation filter, also stored in saved searches:
// favourites only, marked for later review only, one tag, a duration
// bucket and a media kind. A plain value; each test is a pure function.
struct ArchiveWorkspaceFilter {
    bool favoritesOnly = false;
    bool reviewLaterOnly = false;
    std::optional<std::string> tag; // compared through the tag fold
    ArchiveDurationFilter duration = ArchiveDurationFilter::any;
    ArchiveMediaFilter media = ArchiveMediaFilter::any;

    bool operator==(const ArchiveWorkspaceFilter&) const = default;

    // How many settings differ from the default, 0 to 5; a present tag
    // counts even when it is empty.
    int activeCount() const;

    // Whether a meeting with this record, recorded length and saved tracks
    // passes. A tag matches when its fold (case and accents ignored,
    // `text::folded`) equals the fold of the filter's tag as stored. A
    // duration that is negative or not finite never passes, whatever the
    // settings.
    bool includes(const MeetingWorkspaceMetadata& metadata, double durationSeconds, bool hasVideo,
                  bool hasAudio) const;

    // JSON object {favoritesOnly, reviewLaterOnly, tag?, duration, media}:
    // `tag` is written only when set and optional when read; the others
    // are required, and an unknown duration or media value does not decode.
    static ArchiveWorkspaceFilter fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
