/*
 * Runs a window's video capture and, if asked, its application's audio capture as one stream with
 * one set of handlers. Outputs have to be added before startCapture, which reads the flags once
 * while it builds the captures. Frames and samples travel from the captures through lambdas that
 * hold the handlers' state weakly, so a callback that finds it gone does nothing. Errors from
 * either capture meet at one flag, which a deliberate stop sets too.
 */
#include "Mirvak/capture/WindowCaptureStream.h"

#include "Mirvak/platform/ApplicationAudioCapture.h"
#include "Mirvak/platform/WindowCapture.h"

namespace mirvak {

// The handlers, and whether the stream has reported its end already: a
// stream reports stopping by itself at most once, and never after it was
// stopped on purpose.
struct WindowCaptureStream::Shared {
    CaptureStreamHandlers handlers;
    std::mutex mutex;
    bool ended = false;

    void stoppedWithError(const Error& error) {
        {
            std::lock_guard lock(mutex);
            if (ended) {
                return;
            }
            ended = true;
        }
        // Called with the mutex released: a handler that calls stopCapture would otherwise lock
        // the same non-recursive mutex a second time on its own thread.
        if (handlers.stoppedWithError) {
            handlers.stoppedWithError(error);
        }
    }
};

std::optional<ShareableWindow> WindowCaptureStreamProvider::window(std::uint32_t windowID) {
    const auto described = WindowCapture::describe(windowID);
    if (!described) {
        return std::nullopt;
    }
    ShareableWindow window;
    window.windowID = described->windowID;
    window.processID = described->processID;
    window.width = described->width;
    window.height = described->height;
    return window;
}

std::unique_ptr<CaptureStream> WindowCaptureStreamProvider::makeStream(const ShareableWindow& window,
                                                                       const CaptureStreamConfiguration& configuration,
                                                                       CaptureStreamHandlers handlers) {
    return std::make_unique<WindowCaptureStream>(window, configuration, std::move(handlers));
}

WindowCaptureStream::WindowCaptureStream(ShareableWindow window, CaptureStreamConfiguration configuration,
                                         CaptureStreamHandlers handlers)
    : window_(window), configuration_(configuration), shared_(std::make_shared<Shared>()) {
    shared_->handlers = std::move(handlers);
}

WindowCaptureStream::~WindowCaptureStream() {
    // Does nothing after an explicit stop. The captures are declared after shared_, so they are
    // destroyed before the stream lets go of the handlers.
    stopCapture();
}

void WindowCaptureStream::addOutput(CaptureStreamOutput output) {
    std::lock_guard lock(lifecycle_);
    if (output == CaptureStreamOutput::screen) {
        screen_ = true;
    } else {
        audio_ = true;
    }
}

void WindowCaptureStream::startCapture() {
    std::lock_guard lock(lifecycle_);
    if (stopped_) {
        return;
    }
    // Frames are taken whenever the window changed, at most at the
    // configured rate; without a screen output the window is still
    // watched, so that its closing ends the stream.
    WindowCaptureConfiguration video;
    video.windowID = window_.windowID;
    video.minimumFrameInterval = configuration_.minimumFrameInterval();
    video.queueDepth = configuration_.queueDepth;
    video.showsCursor = configuration_.showsCursor;
    std::weak_ptr<Shared> weak = shared_;
    // Copied into the lambda, so frame callbacks never read screen_, which is guarded by
    // lifecycle_.
    const bool screen = screen_;
    video_ = std::make_unique<WindowCapture>(
        video,
        [weak, screen](WindowFrame frame) {
            auto shared = weak.lock();
            if (shared && screen && shared->handlers.screen) {
                shared->handlers.screen(std::move(frame));
            }
        },
        [weak](const DomainError& error) {
            if (auto shared = weak.lock()) {
                shared->stoppedWithError(error);
            }
        });
    video_->start();
    if (audio_) {
        audioCapture_ = std::make_unique<ApplicationAudioCapture>(
            static_cast<pid_t>(window_.processID),
            [weak](MediaSample sample) {
                auto shared = weak.lock();
                if (shared && shared->handlers.audio) {
                    shared->handlers.audio(std::move(sample));
                }
            },
            [weak](const DomainError& error) {
                if (auto shared = weak.lock()) {
                    shared->stoppedWithError(error);
                }
            });
        // Video is already running here, so a failed audio start has to stop it before the caller
        // sees the exception; otherwise frames would keep arriving from a stream that failed to
        // start.
        try {
            audioCapture_->start();
        } catch (...) {
            video_->stop();
            throw;
        }
    }
}

void WindowCaptureStream::stopCapture() {
    std::lock_guard lock(lifecycle_);
    if (stopped_) {
        return;
    }
    // Set even when nothing was started, which turns a later startCapture into a no-op.
    stopped_ = true;
    {
        std::lock_guard ended(shared_->mutex);
        // Set before the captures are stopped, so an error that stopping them provokes is
        // swallowed instead of being reported as an end the caller did not ask for.
        shared_->ended = true;
    }
    if (audioCapture_) {
        audioCapture_->stop();
    }
    if (video_) {
        video_->stop();
    }
}

} // namespace mirvak
