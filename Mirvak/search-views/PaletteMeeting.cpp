/*
 * Turns an archive entry into the finished texts a palette row shows. Basis::of copies the few
 * fields needed, and the constructor from a Basis derives the rest from that copy alone, so a
 * Basis taken earlier can become a row without going back to the entry.
 */
#include "Mirvak/search-views/PaletteMeeting.h"

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Text.h"

namespace mirvak {

namespace {

struct Provider {
    const char* name;
    const char* symbol;
};

Provider providerOf(const std::optional<MeetingProvider>& provider) {
    if (!provider) {
        return {"Manual recording", "record.circle"};
    }
    // There is no default label, so compilers that warn about unhandled enumerators point here
    // when one is added. The return after the switch covers values outside the enumerators.
    switch (*provider) {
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

PaletteMeeting::Basis PaletteMeeting::Basis::of(const ArchiveEntry& entry) {
    Basis basis{entry.meeting.id(), entry.meeting.title(), entry.meeting.startedAt, entry.durationSeconds,
                std::nullopt, entry.meeting.state};
    // Without a detection the provider stays nullopt, which providerOf turns into "Manual
    // recording".
    if (entry.meeting.detection) {
        basis.provider = entry.meeting.detection->evidence.provider;
    }
    return basis;
}

PaletteMeeting::PaletteMeeting(const ArchiveEntry& entry) : PaletteMeeting(Basis::of(entry)) {}

PaletteMeeting::PaletteMeeting(const Basis& basis)
    : id(basis.id), title(text::trimmed(basis.title)), startedAt(basis.startedAt),
      durationText(ArchiveEntry::durationText(basis.durationSeconds, {})), isUnfinished(unfinished(basis.state)) {
    // The initializer has trimmed the title already, so one made of blanks arrives here empty.
    if (title.empty()) {
        title = "Untitled meeting";
    }
    const Provider provider = providerOf(basis.provider);
    providerName = provider.name;
    providerSymbol = provider.symbol;
}

} // namespace mirvak
