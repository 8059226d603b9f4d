/*
 * Gives a highlight its clock text through the shared timeline formatter and maps excerpt sources
 * to their words and back, matching exactly, so "Summary" is not accepted.
 */
#include "MirvakCore/analytics/MeetingDigest.h"

#include "MirvakCore/artifacts/TimelineClockText.h"

namespace mirvak {

std::string MeetingDigest::Highlight::timestamp() const {
    return timelineClockText(offset);
}

std::string_view toString(MeetingDigest::ExcerptSource source) {
    switch (source) {
    case MeetingDigest::ExcerptSource::summary:
        return "summary";
    case MeetingDigest::ExcerptSource::note:
        return "note";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "summary";
}

std::optional<MeetingDigest::ExcerptSource> parseMeetingDigestExcerptSource(std::string_view raw) {
    if (raw == "summary") {
        return MeetingDigest::ExcerptSource::summary;
    }
    if (raw == "note") {
        return MeetingDigest::ExcerptSource::note;
    }
    return std::nullopt;
}

} // namespace mirvak
