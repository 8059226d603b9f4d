#pragma once

#include <string>

namespace mirvak {

// The offset label used across the interface: whole seconds as "m:ss"
// ("mm:ss" when `padsMinutes`) below an hour and "h:mm:ss" from an hour on.
// Negative, infinite and not-a-number values show as 0.
std::string playbackTimestamp(double seconds, bool padsMinutes);

} // namespace mirvak
