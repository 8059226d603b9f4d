#pragma once

#include "MirvakCore/platform/Date.h"

#include <memory>
#include <string>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateTimePatternGenerator;
class Locale;
class SimpleDateFormat;
class TimeZone;
U_NAMESPACE_END

namespace mirvak {

// Dates in a locale's own best pattern for an ICU skeleton ("yMMMdjmm":
// day, abbreviated month, year, hour in the locale's cycle with its AM/PM
// marker where it uses one, minutes), in one time zone. Made once and used
// for many dates: the format made for a skeleton is kept for the next date
// in it. Not thread-safe.
class SkeletonDateFormatter {
public:
    // `localeID` is an ICU locale id (empty: the user's); `zoneID` an
    // Olson zone.
    SkeletonDateFormatter(const std::string& localeID, const std::string& zoneID);
    ~SkeletonDateFormatter();
    SkeletonDateFormatter(const SkeletonDateFormatter&) = delete;
    SkeletonDateFormatter& operator=(const SkeletonDateFormatter&) = delete;

    // This thread's formatter for a locale and zone, made on first use and
    // kept for the thread's life: for a date written now and then (a row's
    // badge, a label), where making a formatter (about 0.4 ms) would cost
    // far more than the date. An empty `localeID` is the user's locale as
    // it is at the call.
    static const SkeletonDateFormatter& forThread(const std::string& localeID, const std::string& zoneID);

    // Empty when the locale's patterns cannot be had.
    std::string format(const char* skeleton, Date date) const;
    // The year of the date in the zone (0 when it cannot be computed).
    int year(Date date) const;

private:
    std::unique_ptr<icu::Locale> locale_;
    std::unique_ptr<icu::TimeZone> zone_;
    std::unique_ptr<icu::DateTimePatternGenerator> generator_;
    struct Made;
    mutable std::vector<Made> made_;
};

} // namespace mirvak
