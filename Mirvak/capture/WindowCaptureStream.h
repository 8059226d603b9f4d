#pragma once

#include "Mirvak/capture/CaptureStream.h"

#include <memory>
#include <mutex>

namespace mirvak {

class ApplicationAudioCapture;
class WindowCapture;

// The window stream of the X server: a window's frames (at the window's
// own size; the engine's framer fits them onto the canvas) and, when asked
// for, the audio its application plays (the sound-server streams of the
// window's process and its descendants, mixed into one continuous 48 kHz
// stereo stream that carries silence while the application is quiet).
class WindowCaptureStreamProvider final : public CaptureStreamProvider {
public:
    std::optional<ShareableWindow> window(std::uint32_t windowID) override;
    std::unique_ptr<CaptureStream> makeStream(const ShareableWindow& window,
                                              const CaptureStreamConfiguration& configuration,
                                              CaptureStreamHandlers handlers) override;
};

class WindowCaptureStream final : public CaptureStream {
public:
    WindowCaptureStream(ShareableWindow window, CaptureStreamConfiguration configuration,
                        CaptureStreamHandlers handlers);
    ~WindowCaptureStream() override;

    void addOutput(CaptureStreamOutput output) override;
    void startCapture() override;
    // Safe from any thread, also while `startCapture()` runs: a stream
    // stopped before it started never starts.
    void stopCapture() override;

private:
    struct Shared;

    ShareableWindow window_;
    CaptureStreamConfiguration configuration_;
    std::shared_ptr<Shared> shared_;
    bool screen_ = false;
    bool audio_ = false;
    std::mutex lifecycle_;
    bool stopped_ = false;
    std::unique_ptr<WindowCapture> video_;
    std::unique_ptr<ApplicationAudioCapture> audioCapture_;
};

} // namespace mirvak
