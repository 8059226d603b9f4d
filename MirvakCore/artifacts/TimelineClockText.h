#pragma once

#include <string>

namespace mirvak {

// The longest offset on a meeting's timeline: ten years of 365.25 days.
inline constexpr double maximumTimelineOffset = 315'576'000;

// The clock text of an offset on a meeting's timeline: whole seconds
// (towards zero), "m:ss" below an hour and "h:mm:ss" from then on. An
// offset that is not a positive finite number shows 0:00, one beyond
// `maximumTimelineOffset` shows that limit. Action items, moments and the
// notes export all write offsets this way.
std::string timelineClockText(double offset);

} // namespace mirvak
