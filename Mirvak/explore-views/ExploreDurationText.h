#pragma once

#include <string>

namespace mirvak {

// The duration text of the Explore pages (meeting lengths and totals), for
// a duration in seconds: "<1 min" for anything above 0 and below a minute;
// otherwise the minutes rounded half away from zero, "59 min", "-1 min",
// "0 min", and from 60 minutes on hours and minutes, "1 h", "1 h 30 min".
// A duration that is not finite, or too large for whole minutes, is
// "0 min": no recording has one.
std::string exploreDurationText(double seconds);

} // namespace mirvak
