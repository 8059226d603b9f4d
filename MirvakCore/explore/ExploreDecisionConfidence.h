#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mirvak {

// How sure the decision ledger is that a line records a decision: a hedged
// transcript phrasing, a team phrasing, or a decision of the meeting's
// summary. Ordered by raw value (possible < strong < summary); the raw
// values 0, 1 and 2 are what other parts keep.
enum class ExploreDecisionConfidence : std::uint8_t {
    possible = 0,
    strong = 1,
    summary = 2,
};

inline constexpr std::array<ExploreDecisionConfidence, 3> allExploreDecisionConfidences{
    ExploreDecisionConfidence::possible, ExploreDecisionConfidence::strong, ExploreDecisionConfidence::summary};

inline constexpr std::int64_t rawValue(ExploreDecisionConfidence confidence) {
    return static_cast<std::int64_t>(confidence);
}
// The confidence of a raw value from 0 to 2; none for any other number.
std::optional<ExploreDecisionConfidence> exploreDecisionConfidence(std::int64_t raw);
// "Possible", "Said", "Summary".
std::string_view title(ExploreDecisionConfidence confidence);

} // namespace mirvak
