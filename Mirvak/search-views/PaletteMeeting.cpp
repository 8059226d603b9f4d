#include "Mirvak/search-views/PaletteMeeting.h"

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/MeetingProvider.h"
#include "MirvakCore/archive/library/SessionState.h"

namespace mirvak {

namespace {

struct Provider {
    const char* name;
    const char* symbol;
};

Provider providerOf(const Meeting& meeting) {
    if (!meeting.detection) {
        return {"Manual recording", "record.circle"};
    }
    switch (meeting.detection->evidence.provider) {
    case MeetingProvider::meet:
        return {"Google Meet", "video.fill"};
    case MeetingProvider::zoom:
        return {"Zoom", "video.circle.fill"};
    case MeetingProvider::teams:
        return {"Microsoft Teams", "person.2.fill"};
    }
    return {"Manual recording", "record.circle"};
}

bool unfinished(SessionState state) {
    switch (state) {
    case SessionState::recording:
    case SessionState::paused:
        return true;
    case SessionState::finalized:
    case SessionState::incomplete:
        return false;
    }
    return false;
}

} // namespace

PaletteMeeting::PaletteMeeting(const ArchiveEntry& entry)
    : id(entry.meeting.id()), title(entry.displayTitle()), startedAt(entry.meeting.startedAt),
      durationText(entry.durationText()), isUnfinished(unfinished(entry.meeting.state)) {
    const Provider provider = providerOf(entry.meeting);
    providerName = provider.name;
    providerSymbol = provider.symbol;
}

} // namespace mirvak
