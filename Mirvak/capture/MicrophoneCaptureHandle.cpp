#include "Mirvak/capture/MicrophoneCaptureHandle.h"

#include <utility>

namespace mirvak {

MicrophoneCaptureHandle::MicrophoneCaptureHandle(std::shared_ptr<MicrophoneCaptureSession> session)
    : session_(std::move(session)) {}

MicrophoneCaptureHandle::~MicrophoneCaptureHandle() {
    stop();
    // Destroying the executor would cancel queued work, the stop included.
    lifecycle_.submit([] {}).wait();
}

void MicrophoneCaptureHandle::start() {
    lifecycle_.submit([this] {
        {
            std::lock_guard guard(lock_);
            if (stopped_) {
                return;
            }
        }
        session_->start();
    });
}

void MicrophoneCaptureHandle::stop(std::function<void()> stopped) {
    bool first = false;
    {
        std::lock_guard guard(lock_);
        first = !stopped_;
        stopped_ = true;
    }
    if (first) {
        lifecycle_.submit([this] { session_->stop(); });
    }
    if (stopped) {
        lifecycle_.submit(std::move(stopped)); // after the stop queued above or earlier
    }
}

} // namespace mirvak
