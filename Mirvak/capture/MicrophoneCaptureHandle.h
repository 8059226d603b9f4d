#pragma once

#include "Mirvak/media/MicrophoneCaptureSession.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <functional>
#include <memory>
#include <mutex>

namespace mirvak {

// Starts and stops one microphone capture session exactly once, off the
// caller's thread: both calls return at once and the (blocking) work runs
// in order on the handle's own lifecycle thread. Once stopped, the session
// is never started again, also when a start was already queued.
class MicrophoneCaptureHandle {
public:
    explicit MicrophoneCaptureHandle(std::shared_ptr<MicrophoneCaptureSession> session);
    // Stops the session if that was not asked for yet, and waits until the
    // lifecycle thread has done its queued work.
    ~MicrophoneCaptureHandle();
    MicrophoneCaptureHandle(const MicrophoneCaptureHandle&) = delete;
    MicrophoneCaptureHandle& operator=(const MicrophoneCaptureHandle&) = delete;

    void start();
    // `stopped`, when given, runs on the lifecycle thread once the session
    // has stopped (and delivered its last samples), also when the stop had
    // been asked for before.
    void stop(std::function<void()> stopped = {});

    const std::shared_ptr<MicrophoneCaptureSession>& session() const { return session_; }

private:
    std::shared_ptr<MicrophoneCaptureSession> session_;
    std::mutex lock_;
    bool stopped_ = false;
    // Declared last: destroyed first, after its work has drained.
    SerialExecutor lifecycle_;
};

} // namespace mirvak
