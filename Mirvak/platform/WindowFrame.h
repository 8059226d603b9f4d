#pragma once

#include "Mirvak/media/MediaSample.h"

#include <optional>

namespace mirvak {

// What a window capture reports on each tick of its frame clock. The raw
// values are stable: diagnostics record them as numbers.
enum class WindowFrameStatus : int {
    complete = 0,  // a new picture of the window
    idle = 1,      // nothing changed since the last complete frame
    blank = 2,     // nothing to show
    suspended = 3, // the window is not shown (minimised, withdrawn)
    started = 4,
    stopped = 5,
};

// A rectangle in points (a content rectangle) or pixels.
struct FrameRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const FrameRect&) const = default;
};

// One frame of a window stream: the sample (a BGRA picture for complete
// frames; for the other statuses only its presentation time) and what the
// stream tells about it.
struct WindowFrame {
    MediaSample sample;
    WindowFrameStatus status = WindowFrameStatus::complete;
    // Where the window's content lies in the picture, in points, and the
    // pixels per point; absent when the content fills the whole picture.
    std::optional<FrameRect> contentRect;
    std::optional<double> scaleFactor;
};

} // namespace mirvak
