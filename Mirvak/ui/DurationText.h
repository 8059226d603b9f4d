#pragma once

#include <unicode/uversion.h>

#include <cstdint>
#include <optional>
#include <string>

U_NAMESPACE_BEGIN
class MeasureFormat;
U_NAMESPACE_END

namespace mirvak {

// A duration as whole hours (unbounded), minutes and seconds (each below
// 60).
struct DurationUnits {
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;

    // `wholeSeconds` so split; a negative count is 0.
    static DurationUnits of(std::int64_t wholeSeconds);
    bool operator==(const DurationUnits&) const = default;
};

// `units` as `format` writes measures in its locale and width ("1 hr,
// 2 min, 5 sec" in the short width of US English, "1h 2m 5s" in the
// narrow): units of zero left out, "0" seconds when all are zero. Nothing
// when ICU fails, so that each caller keeps the fallback text it documents.
std::optional<std::string> durationText(const icu::MeasureFormat& format, const DurationUnits& units);

} // namespace mirvak
