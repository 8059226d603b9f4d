#include "Mirvak/onboarding/ScreenSourceProbe.h"

#include "Mirvak/platform/CaptureStartError.h"
#include "MirvakCore/detection/DetectionInputError.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <unistd.h>

namespace mirvak {

// Shared with the lister and timeout threads, which may outlive the probe:
// a hung X server never returns the listing call, and such a thread is
// left to end whenever the server answers.
struct ScreenSourceProbe::State {
    Post post;
    Lister lister;
    std::int64_t ownProcessID = 0;
    std::chrono::milliseconds timeout{0};

    // Main thread only.
    bool alive = true;
    bool pending = false;
    Completion waiting;
    std::uint64_t request = 0;

    // The timeout thread's wake-up.
    std::mutex mutex;
    std::condition_variable cancelled;
    std::uint64_t finished = 0;

    void finish(std::uint64_t id, Result result) {
        if (!alive || id != request || !waiting) {
            return;
        }
        Completion completion = std::move(waiting);
        waiting = nullptr;
        {
            std::lock_guard lock(mutex);
            finished = id;
        }
        cancelled.notify_all();
        completion(std::move(result));
    }
};

ScreenSourceProbe::ScreenSourceProbe(Post post, Lister lister, std::int64_t ownProcessID,
                                     std::chrono::milliseconds timeout)
    : state_(std::make_shared<State>()) {
    state_->post = std::move(post);
    state_->lister = lister ? std::move(lister) : Lister([] { return WindowCapture::clientWindows(); });
    state_->ownProcessID = ownProcessID != 0 ? ownProcessID : ::getpid();
    state_->timeout = timeout;
}

ScreenSourceProbe::~ScreenSourceProbe() {
    state_->alive = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->finished = state_->request;
    }
    state_->cancelled.notify_all();
}

bool ScreenSourceProbe::pendingSystemRequest() const { return state_->pending; }

void ScreenSourceProbe::run(Completion completion) {
    if (state_->pending) {
        completion(std::make_exception_ptr(DetectionInputError::invalid(stillCheckingMessage)));
        return;
    }
    state_->pending = true;
    const std::uint64_t id = ++state_->request;
    state_->waiting = std::move(completion);

    std::shared_ptr<State> state = state_;
    try {
        detachCaptureThread("the window list's time limit", [state, id] {
            std::unique_lock lock(state->mutex);
            if (!state->cancelled.wait_for(lock, state->timeout, [&] { return state->finished >= id; })) {
                lock.unlock();
                state->post([state, id] {
                    state->finish(id, std::make_exception_ptr(DetectionInputError::invalid(timedOutMessage)));
                });
            }
        });
        detachCaptureThread("the window list", [state, id] {
            Result result;
            try {
                result = choices(state->lister(), state->ownProcessID);
            } catch (...) {
                result = std::current_exception();
            }
            state->post([state, id, result = std::move(result)]() mutable {
                // The server answered: the probe is free again, even when the
                // timeout already answered the caller.
                if (id == state->request) {
                    state->pending = false;
                }
                state->finish(id, std::move(result));
            });
        });
    } catch (const CaptureStartError&) {
        // Told as the answer, later, as an answer would come; a time limit
        // already running answers nothing more once this one is told.
        state->post([state, id, failure = std::current_exception()] {
            if (id == state->request) {
                state->pending = false;
            }
            state->finish(id, failure);
        });
    }
}

std::vector<WindowChoice> ScreenSourceProbe::choices(const std::vector<CapturableWindow>& windows,
                                                     std::int64_t ownProcessID) {
    std::vector<WindowChoice> result;
    for (const CapturableWindow& window : windows) {
        if (window.processID == ownProcessID || window.width <= 100 || window.height <= 100) {
            continue;
        }
        result.push_back(WindowChoice{window.windowID, window.title.empty() ? "Untitled window" : window.title,
                                      window.applicationClass.empty() ? "Application" : window.applicationClass});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const WindowChoice& a, const WindowChoice& b) { return a.app < b.app; });
    return result;
}

} // namespace mirvak
