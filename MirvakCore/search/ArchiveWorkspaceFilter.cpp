/*
 * Decides whether one meeting passes the organisation filter, and converts that filter to and from
 * JSON. A meeting must meet all the conditions set: the flags are tested first, then the tag, then
 * duration and media. Decoding checks types and names only; the rules for the tag's text are
 * applied to saved searches by `ArchiveWorkspace::validate`.
 */
#include "MirvakCore/search/ArchiveWorkspaceFilter.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

// Favourites, a tag and `video` together give 3. A tag counts by being present, whatever its text.
int ArchiveWorkspaceFilter::activeCount() const {
    return (favoritesOnly ? 1 : 0) + (reviewLaterOnly ? 1 : 0) + (tag ? 1 : 0) +
           (duration != ArchiveDurationFilter::any ? 1 : 0) + (media != ArchiveMediaFilter::any ? 1 : 0);
}

bool ArchiveWorkspaceFilter::includes(const MeetingWorkspaceMetadata& metadata, double durationSeconds,
                                      bool hasVideo, bool hasAudio) const {
    if (favoritesOnly && !metadata.isFavorite) {
        return false;
    }
    if (reviewLaterOnly && !metadata.reviewLater) {
        return false;
    }
    if (tag) {
        // Most meetings carry no tag: they fail without folding anything.
        if (metadata.tags.empty()) {
            return false;
        }
        // The same fold as `ArchiveWorkspace::tagKey`, so "Design" finds a meeting tagged
        // "design".
        const std::string wanted = text::folded(*tag);
        if (std::none_of(metadata.tags.begin(), metadata.tags.end(),
                         [&](const std::string& candidate) { return text::folded(candidate) == wanted; })) {
            return false;
        }
    }
    // Applies even when the duration filter is `any`: a NaN, infinite or negative length fails
    // here.
    if (!std::isfinite(durationSeconds) || durationSeconds < 0) {
        return false;
    }
    // Qualified because the member `includes` hides the namespace functions of that name.
    return mirvak::includes(duration, durationSeconds) && mirvak::includes(media, hasVideo, hasAudio);
}

ArchiveWorkspaceFilter ArchiveWorkspaceFilter::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ArchiveWorkspaceFilter filter;
    filter.favoritesOnly = json::required<bool>(value, "favoritesOnly");
    filter.reviewLaterOnly = json::required<bool>(value, "reviewLaterOnly");
    filter.tag = json::optional<std::string>(value, "tag");
    const auto duration = json::required<std::string>(value, "duration");
    const auto parsedDuration = parseArchiveDurationFilter(duration);
    if (!parsedDuration) {
        // Refused rather than read as `any`, which would silently widen a saved search.
        throw json::DecodingError("Unknown duration filter \"" + duration + "\".", {"duration"});
    }
    filter.duration = *parsedDuration;
    const auto media = json::required<std::string>(value, "media");
    const auto parsedMedia = parseArchiveMediaFilter(media);
    if (!parsedMedia) {
        throw json::DecodingError("Unknown media filter \"" + media + "\".", {"media"});
    }
    filter.media = *parsedMedia;
    return filter;
}

nlohmann::json ArchiveWorkspaceFilter::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["favoritesOnly"] = favoritesOnly;
    value["reviewLaterOnly"] = reviewLaterOnly;
    json::setOptional(value, "tag", tag);
    value["duration"] = std::string(toString(duration));
    value["media"] = std::string(toString(media));
    return value;
}

} // namespace mirvak
