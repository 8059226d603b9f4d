#pragma once

#include "Mirvak/platform/WindowCapture.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"

#include <vector>

namespace mirvak {

// The X server's client windows as detection matches them: one descriptor
// per window that has an owning process, with its application's stored
// identity (from the WM_CLASS class), its title and its frame.
struct CaptureWindowList {
    // Windows without a process are left out; with `onScreenOnly`, also
    // those not shown (minimised or withdrawn).
    static std::vector<CaptureWindowDescriptor> describe(const std::vector<CapturableWindow>& windows,
                                                         bool onScreenOnly);
    // Every client window, shown or not: the windows a detected meeting may
    // be recorded from. Throws as WindowCapture::clientWindows does.
    static std::vector<CaptureWindowDescriptor> all();
    // The windows shown now; empty when the list is unavailable.
    static std::vector<CaptureWindowDescriptor> onScreen();
};

} // namespace mirvak
