/*
 * Measures how much live text is new since the last refresh and decides from that amount and the
 * elapsed time whether to refresh. Both functions are stateless, so the caller keeps the row texts
 * and the time of the last refresh.
 */
#include "MirvakCore/llm/LiveInsightsSchedule.h"

namespace mirvak {

std::int64_t LiveInsightsSchedule::changedBytes(const std::vector<LiveTranscriptUpdate>& rows,
                                                const std::map<std::string, std::string>& previous) {
    std::int64_t total = 0;
    for (const LiveTranscriptUpdate& row : rows) {
        const auto recorded = previous.find(row.id);
        if (recorded == previous.end() || recorded->second != row.text) {
            total += static_cast<std::int64_t>(row.text.size());
        }
    }
    return total;
}

bool LiveInsightsSchedule::shouldRefresh(std::int64_t changedBytes, std::optional<double> secondsSinceLast,
                                         bool flush) {
    if (changedBytes < 1) {
        return false;
    }
    if (flush) {
        return true;
    }
    if (!secondsSinceLast) {
        return changedBytes >= minimumNewBytes;
    }
    // Tested before the shorter interval, which 60 seconds would satisfy too: 100 changed bytes
    // wait at 25 seconds but pass at 60.
    if (*secondsSinceLast >= idleInterval) {
        return true;
    }
    if (*secondsSinceLast >= minimumInterval) {
        return changedBytes >= minimumNewBytes;
    }
    return false;
}

} // namespace mirvak
