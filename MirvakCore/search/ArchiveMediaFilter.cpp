/*
 * Converts a media kind to its stored name and its display title, reads the stored name back, and
 * tests a meeting's saved media against the kind.
 */
#include "MirvakCore/search/ArchiveMediaFilter.h"

namespace mirvak {

std::string_view toString(ArchiveMediaFilter filter) {
    switch (filter) {
    case ArchiveMediaFilter::any: return "any";
    case ArchiveMediaFilter::video: return "video";
    case ArchiveMediaFilter::audioOnly: return "audioOnly";
    }
    return "any";
}

// Matches the stored name exactly, case included. A kind left out of `allArchiveMediaFilters`
// would be written by `toString` but refused here.
std::optional<ArchiveMediaFilter> parseArchiveMediaFilter(std::string_view raw) {
    for (ArchiveMediaFilter filter : allArchiveMediaFilters) {
        if (toString(filter) == raw) {
            return filter;
        }
    }
    return std::nullopt;
}

std::string_view title(ArchiveMediaFilter filter) {
    switch (filter) {
    case ArchiveMediaFilter::any: return "Any media";
    case ArchiveMediaFilter::video: return "With video";
    case ArchiveMediaFilter::audioOnly: return "Audio only";
    }
    return "Any media";
}

bool includes(ArchiveMediaFilter filter, bool hasVideo, bool hasAudio) {
    switch (filter) {
    case ArchiveMediaFilter::any: return true;
    case ArchiveMediaFilter::video: return hasVideo;
    // Video with sound counts as video; a meeting with neither passes `any` alone.
    case ArchiveMediaFilter::audioOnly: return hasAudio && !hasVideo;
    }
    return false;
}

} // namespace mirvak
