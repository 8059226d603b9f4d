#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace mirvak {

// Whether other applications' accessibility trees can be read: the
// desktop's accessibility bus launcher answers on the session bus
// (`org.a11y.Bus.GetAddress` on "/org/a11y/bus") and its switch
// `org.a11y.Status.IsEnabled` is true. An `IsEnabled` left behind by a
// launcher that no longer answers counts as off.
//
// Blocking (the connection, its registration and at most two calls, each
// within `bound`), on a connection of its own that is closed again, so it may run on any thread but the GUI
// thread. Anything that goes wrong (no session bus, no launcher, a refusal,
// a value that is not a Boolean) is "not enabled".
//
// `address` finds the accessibility bus where libatspi looks for it, and
// `answers` tells whether a bus lets a client in. Their D-Bus calls are
// bounded, so a caller can skip `atspi_init`, whose own search of the
// session bus waits without a limit (it even starts a session bus of its
// own when there is none) where a launcher or a bus does not answer. The
// X display's property is read with blocking requests, without a bound:
// a display that stops answering stops the application's windows too.
struct AccessibilityBusStatus {
    // What a look for the accessibility bus found, in libatspi's order.
    enum class Reach {
        // A bus was found and let a client in.
        answers,
        // Nothing names a bus: no variable, no display property, and the
        // session bus has no launcher (or none, or it refused at once).
        absent,
        // A bus is named but does not let a client in within the bound, or
        // the launcher does not answer: whoever waits for it without a
        // bound waits for ever.
        silent,
    };
    static Reach reach(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    // `sessionBus` is a D-Bus address; empty means this process's session
    // bus (DBUS_SESSION_BUS_ADDRESS).
    static bool enabled(const std::string& sessionBus = {},
                        std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    // The accessibility bus's address, in libatspi's order: the
    // AT_SPI_BUS_ADDRESS variable; the X display's AT_SPI_BUS root window
    // property (AT_SPI_DISPLAY, else DISPLAY; not under Wayland); the
    // launcher's answer to `GetAddress` on the session bus. None when all
    // three fail; no session bus is started for the search.
    static std::optional<std::string> address(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    // The launcher's answer to `GetAddress` alone, from the session bus
    // `sessionBus` (empty: this process's); none when it does not answer
    // within `bound` or answers no address.
    static std::optional<std::string> launcherAddress(const std::string& sessionBus = {},
                                                      std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    // Whether the message bus at `busAddress` authenticates a client and
    // answers its `Hello`, each within `bound`.
    static bool answers(const std::string& busAddress,
                        std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
};

} // namespace mirvak
