#pragma once

#include "MirvakCore/analytics/MeetingInsights.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mirvak {

// The local user's speaking across several meetings: a meeting counts when
// its "You" participant has at least one passage. A plain value.
struct SpeakingHabits {
    std::int64_t meetingCount = 0;
    // Mean talk share over the counted meetings that also have another
    // party's transcript.
    std::optional<double> averageTalkShare;
    // Summed words over summed talk time, once that reaches the
    // calculator's minimum pace duration.
    std::optional<double> averageWordsPerMinute;
    // Count descending, then phrase ascending; at most the limit.
    std::vector<MeetingInsights::Filler> topFillers;
    std::int64_t fillerCount = 0;
    std::int64_t words = 0;

    SpeakingHabits() = default;
    // A negative limit lists no filler (they are still counted).
    SpeakingHabits(const std::vector<MeetingInsights>& insights, std::int64_t topFillerLimit);

    std::optional<double> fillersPerHundredWords() const;

    bool operator==(const SpeakingHabits&) const = default;
};

} // namespace mirvak
