#pragma once

#include <array>
#include <string>

namespace mirvak {

// The fixed ladder of playback speeds the review offers, and its labels.
// Every operation first snaps a rate onto the ladder, so a rate the player
// reports slightly off a step still steps and labels as that step. Invalid
// rates (non-finite, zero or negative) count as normal speed.
namespace PlaybackSpeed {

inline constexpr std::array<float, 7> steps = {0.75F, 1.0F, 1.25F, 1.5F, 1.75F, 2.0F, 2.5F};
inline constexpr float normal = 1.0F;

// The closest step; a rate exactly halfway between two steps takes the
// slower one. Rates outside the ladder clamp to its ends.
float nearest(float rate);
// The step after the nearest one, or the fastest step.
float faster(float rate);
// The step before the nearest one, or the slowest step.
float slower(float rate);
// "0.75×", "1×", "1.25×" …: the nearest step without trailing zeros,
// always with "." as decimal separator.
std::string label(float rate);

} // namespace PlaybackSpeed

} // namespace mirvak
