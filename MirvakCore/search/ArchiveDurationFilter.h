#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The duration bucket of the archive's organisation filter. A duration that
// is negative or not finite passes no bucket, `any` included.
enum class ArchiveDurationFilter {
    any,                // "Any duration"
    under15Minutes,     // "Under 15 minutes": below 900 s
    fifteenTo60Minutes, // "15–60 minutes": 900 s to 3,600 s, both included
    over60Minutes,      // "Over 60 minutes": above 3,600 s
};

inline constexpr std::array allArchiveDurationFilters{
    ArchiveDurationFilter::any, ArchiveDurationFilter::under15Minutes, ArchiveDurationFilter::fifteenTo60Minutes,
    ArchiveDurationFilter::over60Minutes};

std::string_view toString(ArchiveDurationFilter filter);
std::optional<ArchiveDurationFilter> parseArchiveDurationFilter(std::string_view raw);
std::string_view title(ArchiveDurationFilter filter);
bool includes(ArchiveDurationFilter filter, double durationSeconds);

} // namespace mirvak
