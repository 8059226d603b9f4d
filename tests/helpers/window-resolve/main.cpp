// window-resolve: the X server's client windows as detection sees them, and
// which of them a detection target resolves to. For tests and for checking
// detection by hand on a desktop.
//
//   window-resolve list
//       one line of compact JSON per window that has a process:
//       {"id", "pid", "bundleID", "title", "bounds": {"x", "y", "width",
//       "height"}}, with the application's stored identity mapped from its
//       WM_CLASS class
//   window-resolve resolve TARGET-JSON
//       the decimal id of the one window the target resolves to, or "none"
//
// Exit status 0 after an answer (also "none"), 64 for a usage error or a
// target that does not decode, 1 when the window list is unavailable.
#include "Mirvak/platform/CaptureWindowList.h"
#include "MirvakCore/archive/library/detection/DetectionTarget.h"
#include "MirvakCore/detection/DetectionWindowMatcher.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>
#include <string>

namespace {

constexpr int usageError = 64;

int usage() {
    std::cerr << "usage: window-resolve list\n       window-resolve resolve TARGET-JSON\n";
    return usageError;
}

} // namespace

int main(int argc, char** argv) {
    using namespace mirvak;
    const std::string command = argc >= 2 ? argv[1] : "";
    if (!((command == "list" && argc == 2) || (command == "resolve" && argc == 3))) {
        return usage();
    }
    DetectionTarget target;
    if (command == "resolve") {
        try {
            target = DetectionTarget::fromJSON(nlohmann::json::parse(argv[2]));
        } catch (const std::exception& error) {
            std::cerr << "window-resolve: the target does not decode: " << error.what() << "\n";
            return usageError;
        }
    }
    std::vector<CaptureWindowDescriptor> windows;
    try {
        windows = CaptureWindowList::all();
    } catch (const std::exception& error) {
        std::cerr << "window-resolve: " << error.what() << "\n";
        return 1;
    }
    if (command == "list") {
        for (const CaptureWindowDescriptor& window : windows) {
            const nlohmann::json row{{"id", window.id},
                                     {"pid", window.processID},
                                     {"bundleID", window.bundleID},
                                     {"title", window.title},
                                     {"bounds", window.bounds}};
            std::cout << json::compact(row) << "\n";
        }
        return 0;
    }
    const auto resolved = DetectionWindowMatcher::resolve(target, windows);
    std::cout << (resolved ? std::to_string(*resolved) : std::string("none")) << "\n";
    return 0;
}
