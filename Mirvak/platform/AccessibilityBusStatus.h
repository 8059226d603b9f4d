#pragma once

#include <chrono>
#include <string>

namespace mirvak {

// Whether other applications' accessibility trees can be read: the
// desktop's accessibility bus launcher answers on the session bus
// (`org.a11y.Bus.GetAddress` on "/org/a11y/bus") and its switch
// `org.a11y.Status.IsEnabled` is true. An `IsEnabled` left behind by a
// launcher that no longer answers counts as off.
//
// Blocking (at most two calls, each within `bound`), on a connection of its
// own that is closed again, so it may run on any thread but the GUI
// thread. Anything that goes wrong (no session bus, no launcher, a refusal,
// a value that is not a Boolean) is "not enabled".
struct AccessibilityBusStatus {
    // `sessionBus` is a D-Bus address; empty means this process's session
    // bus (DBUS_SESSION_BUS_ADDRESS).
    static bool enabled(const std::string& sessionBus = {},
                        std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
};

} // namespace mirvak
