#pragma once

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Date.h"

#include <optional>

#include <string>

namespace mirvak {

struct ArchiveEntry;

// One meeting as the command palette lists it.
struct PaletteMeeting {
    std::string id;
    std::string title; // trimmed; "Untitled meeting" when blank
    Date startedAt;
    std::string durationText;
    std::string providerName;   // "Google Meet", "Zoom", "Microsoft Teams" or "Manual recording"
    std::string providerSymbol; // the symbol name matching the provider
    bool isUnfinished = false;  // still recording or paused

    // What a meeting row is made from: the few fields of an archive entry
    // it reads, cheap to take on the GUI thread.
    struct Basis {
        std::string id;
        std::string title; // as stored
        Date startedAt;
        double durationSeconds = 0;
        std::optional<MeetingProvider> provider; // none: a manual recording
        SessionState state = SessionState::finalized;
        static Basis of(const ArchiveEntry& entry);
    };

    // Pure: reads only the row.
    explicit PaletteMeeting(const ArchiveEntry& entry);
    explicit PaletteMeeting(const Basis& basis);
    PaletteMeeting() = default;

    friend bool operator==(const PaletteMeeting&, const PaletteMeeting&) = default;
};

} // namespace mirvak
