#pragma once

#include "Mirvak/platform/PixelBuffer.h"

#include <memory>
#include <optional>

namespace mirvak {

// What a window capture reports on each tick of its frame clock. The raw
// values are stable: diagnostics record them as numbers.
enum class WindowFrameStatus : int {
    complete = 0,  // a new picture of the window
    idle = 1,      // nothing changed since the last complete frame
    blank = 2,     // nothing to show
    suspended = 3, // the window is not mapped (minimised, hidden)
    started = 4,
    stopped = 5,
};

// A rectangle in points (for a content rectangle) or pixels.
struct FrameRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const FrameRect&) const = default;
};

// One frame of a window stream. Only complete frames carry pixels. Times
// are host uptime in seconds.
struct WindowFrame {
    double presentationTime = 0;
    std::optional<double> duration;
    WindowFrameStatus status = WindowFrameStatus::complete;
    std::shared_ptr<const PixelBuffer> pixels;
    // Where the window's content lies in `pixels`, in points, and the
    // pixels per point; absent when the content fills the whole buffer.
    std::optional<FrameRect> contentRect;
    std::optional<double> scaleFactor;
};

} // namespace mirvak
