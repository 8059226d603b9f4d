#pragma once

#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/platform/WindowCapture.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace mirvak {

// Proves that windows can really be listed for recording: asks the X
// server for the window manager's client windows on a thread of its own,
// bounded by a timeout. One request at a time: while the server has not
// answered an earlier request (even one whose caller the timeout already
// answered), a new one fails at once.
//
// run() is called on the main thread; its completion comes there too,
// through `post`, exactly once per request.
class ScreenSourceProbe {
public:
    using Post = std::function<void(std::function<void()>)>;
    // The capturable windows as the server lists them; throws on failure.
    using Lister = std::function<std::vector<CapturableWindow>()>;
    using Result = std::variant<std::vector<WindowChoice>, std::exception_ptr>;
    using Completion = std::function<void(Result)>;

    static constexpr const char* stillCheckingMessage = "Mirvak is still checking screen access…";
    static constexpr const char* timedOutMessage =
        "Screen access check timed out. Check your desktop’s settings, then try again.";
    static constexpr const char* unavailableMessage = "Screen sources are unavailable.";

    ScreenSourceProbe(Post post, Lister lister = {}, std::int64_t ownProcessID = 0,
                      std::chrono::milliseconds timeout = std::chrono::seconds(8));
    ~ScreenSourceProbe();
    ScreenSourceProbe(const ScreenSourceProbe&) = delete;
    ScreenSourceProbe& operator=(const ScreenSourceProbe&) = delete;

    void run(Completion completion);
    bool pendingSystemRequest() const;

    // The windows worth offering, sorted by application (stable): not our
    // own, and larger than 100 × 100 pixels; untitled ones are named
    // "Untitled window", those without a class "Application".
    static std::vector<WindowChoice> choices(const std::vector<CapturableWindow>& windows,
                                             std::int64_t ownProcessID);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace mirvak
