#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

namespace mirvak::test {

// Serves the event loop until `done` holds; false when it never did within
// a generous bound (a fault, not a speed claim).
inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::seconds bound = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace mirvak::test
