#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mirvak {

// The texts of the review header, through ICU formatters made once per
// screen: the date line, the duration and the segment count.
// Keeps the last text of each kind, so one formatter serves one thread.
class ReviewHeaderFormat {
public:
    // The user's locale and time zone when empty.
    explicit ReviewHeaderFormat(const std::string& locale = {}, const std::string& timeZone = {});
    ~ReviewHeaderFormat();
    ReviewHeaderFormat(const ReviewHeaderFormat&) = delete;
    ReviewHeaderFormat& operator=(const ReviewHeaderFormat&) = delete;

    // The full weekday, the full month, the day and the year
    // ("Thursday, March 6, 2025").
    std::string date(Date startedAt) const;
    // Whole seconds, rounded down, in hours, minutes and seconds of the
    // short width, units of zero left out ("1 hr, 2 min, 5 sec"); "0 sec"
    // for nothing. A value that is not finite or is negative counts as 0.
    std::string duration(double seconds) const;
    // "<count> segments", the count in the locale's digits and grouping.
    std::string segments(std::int64_t count) const;

private:
    // ICU's formatters, kept out of this header.
    struct Formatters;
    std::unique_ptr<Formatters> formatters_;
};

} // namespace mirvak
