#pragma once

#include "Mirvak/platform/AccessibilityElement.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mirvak {

// The applications on the accessibility bus and what happens to them, as
// the native meeting observer sees the desktop.
class AccessibilityDesktop {
public:
    struct Application {
        std::int32_t processID = 0;
        AccessibilityElementRef element;
    };
    // What an event was about.
    enum class Event {
        window,    // a window was created, destroyed or activated
        title,     // a window's title changed
        tree,      // an element's name or children changed inside a window
        destroyed, // an element went away
        workspace, // an application came or went, the X client list or the
                   // active window changed, the machine woke
    };
    // The process an event came from (0 for the workspace) and its kind.
    using Listener = std::function<void(std::int32_t processID, Event event)>;

    virtual ~AccessibilityDesktop() = default;
    // The applications now, in the desktop's order; their trees are read
    // afresh from here on.
    virtual std::vector<Application> applications() = 0;
    // Starts hearing events; replaces an earlier listener.
    virtual void subscribe(Listener listener) = 0;
    // Ends hearing them; no listener runs after it returns.
    virtual void unsubscribe() = 0;
};

} // namespace mirvak
