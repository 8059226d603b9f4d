#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// When the live insights session refreshes: enough new or revised live
// text, and enough time since the last refresh. Pure functions.
struct LiveInsightsSchedule {
    LiveInsightsSchedule() = delete;

    static constexpr double tickSeconds = 5.0;
    // No refresh sooner than this after the last one, unless flushing.
    static constexpr double minimumInterval = 20.0;
    // After this long any change is enough.
    static constexpr double idleInterval = 60.0;
    // UTF-8 bytes of new or changed text that justify a refresh.
    static constexpr std::int64_t minimumNewBytes = 280;

    // The UTF-8 bytes of the texts of the rows that are new or whose text
    // differs from `previous` (row id → text at the last refresh). A
    // revised row counts with its whole new text; rows that disappeared
    // count nothing.
    static std::int64_t changedBytes(const std::vector<LiveTranscriptUpdate>& rows,
                                     const std::map<std::string, std::string>& previous);

    // In this order: nothing changed → no (even when flushing); flush →
    // yes; no earlier refresh → at least 280 bytes; 60 s or more → yes;
    // 20 s or more → at least 280 bytes; otherwise no.
    static bool shouldRefresh(std::int64_t changedBytes, std::optional<double> secondsSinceLast, bool flush);
};

} // namespace mirvak
