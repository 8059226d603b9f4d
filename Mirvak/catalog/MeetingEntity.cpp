/*
 * Copies a meeting's details into a plain value at construction; the provider text depends on
 * whether the meeting carries a detection.
 */
#include "Mirvak/catalog/MeetingEntity.h"

namespace mirvak {

MeetingEntity::MeetingEntity(const Meeting& meeting, bool hasTranscript, bool hasSummary)
    : id(meeting.id()),
      title(meeting.title()),
      date(meeting.startedAt),
      duration(meeting.duration()),
      provider(meeting.detection ? std::string(toString(meeting.detection->evidence.provider)) : "Manual"),
      hasTranscript(hasTranscript),
      hasSummary(hasSummary) {}

} // namespace mirvak
