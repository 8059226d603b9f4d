/*
 * Reduces an archive row to an identity and later tests rows against it, standardizing both
 * folders again at comparison, so an identity filled in by hand with an unstandardized path still
 * matches.
 */
#include "Mirvak/recorder/ReviewMeetingSequence.h"

#include "Mirvak/recorder/MeetingIdentity.h"
#include "MirvakCore/platform/PathComponents.h"

namespace mirvak {

ReviewMeetingSequence::Identity ReviewMeetingSequence::Identity::of(const ArchiveEntry& entry) {
    return {entry.id(), standardizedPath(entry.directory), entry.meeting.startedAt};
}

bool ReviewMeetingSequence::Identity::matches(const ArchiveEntry& row) const {
    return row.id() == id && standardizedPath(row.directory) == standardizedPath(directory)
           && sameStartSecond(row.meeting.startedAt, startedAt);
}

} // namespace mirvak
