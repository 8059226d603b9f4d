#pragma once

#include <string>

namespace mirvak {

// The clock text of a time in a recording, as clips, copied links and the
// recorder widget show it.
struct ClipTimecode {
    // The whole seconds below the value (0 for a negative or non-finite
    // value): "m:ss" below an hour ("0:05", "59:59"), "h:mm:ss" from an hour
    // on ("1:00:00", "168:00:00"). The first field has no leading zero.
    // Unlike `timelineClockText` there is no upper limit. Never fails.
    static std::string format(double seconds);
};

} // namespace mirvak
