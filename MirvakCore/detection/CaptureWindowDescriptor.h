#pragma once

#include "MirvakCore/archive/library/manifest/WindowBounds.h"

#include <cstdint>
#include <string>

namespace mirvak {

// One capturable window as the window list shows it: its X11 window id, its
// process, its application's stored identity, its title (empty when it has
// none) and its frame in X11 pixels.
struct CaptureWindowDescriptor {
    std::uint32_t id = 0;
    std::int32_t processID = 0;
    std::string bundleID;
    std::string title;
    WindowBounds bounds;

    bool operator==(const CaptureWindowDescriptor&) const = default;
};

} // namespace mirvak
