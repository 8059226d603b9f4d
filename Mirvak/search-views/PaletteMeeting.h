#pragma once

#include "MirvakCore/platform/Date.h"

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

    // Pure: reads only the row.
    explicit PaletteMeeting(const ArchiveEntry& entry);
    PaletteMeeting() = default;

    friend bool operator==(const PaletteMeeting&, const PaletteMeeting&) = default;
};

} // namespace mirvak
