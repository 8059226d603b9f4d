#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The stored identity of an application (the identifier evidence,
// manifests, the journal and capture targets carry: "com.google.Chrome",
// "us.zoom.xos", …) from what Linux shows of it: the class part of a
// window's WM_CLASS, or the name of its executable (the sound server's
// application.process.binary, else the file /proc/<pid>/exe names).
//
// Only the class is looked at, never the instance: a browser started with
// its own profile folder has an instance such as "chromium (X)" while its
// class stays "Chromium". Both lookups ignore ASCII case.
struct ApplicationIdentity {
    // The identifier of a known window class; any other class is its own
    // identifier.
    static std::string bundleIDForWindowClass(std::string_view windowClass);

    // The identifier of a known executable, given by name or path; nothing
    // for any other.
    static std::optional<std::string> bundleIDForExecutable(std::string_view executable);
};

} // namespace mirvak
