/*
 * Decides whether two archive rows denote one meeting by comparing id, standardized folder and
 * start time, the last through its ISO 8601 text. The functions work on their arguments alone and
 * keep no state.
 */
#include "Mirvak/recorder/MeetingIdentity.h"

#include "MirvakCore/platform/PathComponents.h"

#include <cmath>
#include <exception>

namespace mirvak {

std::optional<std::string> iso8601UTCText(Date date) {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    try {
        return date.iso8601();
    } catch (const std::exception&) {
        return std::nullopt; // a year the format cannot write
    }
}

bool sameStandardizedFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    return standardizedPath(a) == standardizedPath(b);
}

bool sameStartSecond(Date a, Date b) {
    const auto first = iso8601UTCText(a);
    const auto second = iso8601UTCText(b);
    // Both texts must exist, so a date that cannot be written matches nothing, not even itself.
    // Starts at 10.2 s and 10.9 s match; 10.9 s and 11.1 s do not.
    return first && second && *first == *second;
}

// The result points into `entries` and is valid only while that vector is neither changed nor
// destroyed.
const ArchiveEntry* firstRow(const std::vector<ArchiveEntry>& entries, const std::string& meetingID) {
    for (const ArchiveEntry& entry : entries) {
        if (entry.id() == meetingID) {
            return &entry;
        }
    }
    return nullptr;
}

bool sameMeetingIdentity(const ArchiveEntry& entry, const ArchiveEntry& listed) {
    return entry.id() == listed.id() && sameStandardizedFolder(entry.directory, listed.directory)
           && sameStartSecond(entry.meeting.startedAt, listed.meeting.startedAt);
}

bool isFinishedRecording(const ArchiveEntry& entry) {
    return entry.meeting.state == SessionState::finalized || entry.meeting.state == SessionState::incomplete;
}

} // namespace mirvak
