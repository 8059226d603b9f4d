/*
 * Turns the X server's client windows into the descriptors detection matches. Both listings fetch
 * the windows anew and share one filter; they differ in whether hidden windows stay and whether a
 * failure reaches the caller.
 */
#include "Mirvak/platform/CaptureWindowList.h"

#include "MirvakCore/platform/ApplicationIdentity.h"

#include <exception>

namespace mirvak {

std::vector<CaptureWindowDescriptor> CaptureWindowList::describe(const std::vector<CapturableWindow>& windows,
                                                                 bool onScreenOnly) {
    std::vector<CaptureWindowDescriptor> result;
    for (const CapturableWindow& window : windows) {
        // A process id of 0 or less counts as having no owner, shown or not.
        if (window.processID <= 0 || (onScreenOnly && !window.viewable)) {
            continue;
        }
        CaptureWindowDescriptor descriptor;
        descriptor.id = window.windowID;
        descriptor.processID = static_cast<std::int32_t>(window.processID);
        descriptor.bundleID = ApplicationIdentity::bundleIDForWindowClass(window.applicationClass);
        descriptor.title = window.title;
        descriptor.bounds = WindowBounds{static_cast<double>(window.x), static_cast<double>(window.y),
                                         static_cast<double>(window.width), static_cast<double>(window.height)};
        result.push_back(std::move(descriptor));
    }
    return result;
}

std::vector<CaptureWindowDescriptor> CaptureWindowList::all() {
    return describe(WindowCapture::clientWindows(), false);
}

std::vector<CaptureWindowDescriptor> CaptureWindowList::onScreen() {
    // A failed fetch looks the same here as a desktop with no window shown; a caller that must
    // tell them apart needs `all`.
    try {
        return describe(WindowCapture::clientWindows(), true);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace mirvak
