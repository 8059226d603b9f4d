#pragma once

#include "Mirvak/media/MediaSample.h"
#include "Mirvak/platform/WindowFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace mirvak {

class Error;

// A window the capture engine can record, as the window system describes
// it when asked.
struct ShareableWindow {
    std::uint32_t windowID = 0;
    // The process of the window's owning application; 0 when unknown.
    std::int64_t processID = 0;
    double width = 0;
    double height = 0;
};

// The outputs a stream can deliver.
enum class CaptureStreamOutput {
    screen, // window frames
    audio,  // the window's application audio
};

// How the engine asks for one window's stream. The numbers are read back
// into the capture lifecycle journal as they stand.
struct CaptureStreamConfiguration {
    // Four-character code of 32-bit BGRA pictures ("BGRA").
    static constexpr std::uint32_t bgraPixelFormat = 0x42475241;

    int width = 2;
    int height = 2;
    std::uint32_t pixelFormat = bgraPixelFormat;
    bool scalesToFit = true;
    bool preservesAspectRatio = true;
    bool ignoresShadowsSingleWindow = true;
    // The shortest interval between two frames: value / timescale seconds.
    std::int64_t minimumFrameIntervalValue = 1;
    std::int32_t minimumFrameIntervalTimescale = 15;
    int queueDepth = 3;
    bool capturesAudio = false;
    bool excludesCurrentProcessAudio = true;
    int sampleRate = 48000;
    int channelCount = 2;
    bool showsCursor = true;

    double minimumFrameInterval() const {
        return static_cast<double>(minimumFrameIntervalValue) / minimumFrameIntervalTimescale;
    }
};

// Where a running stream delivers. The handlers run on the stream's own
// threads (one per output), each in delivery order, and must not block.
struct CaptureStreamHandlers {
    std::function<void(WindowFrame frame)> screen;
    std::function<void(MediaSample sample)> audio;
    // The stream stopped by itself (window closed, server gone); called at
    // most once, never after `stopCapture()` returned.
    std::function<void(const Error& error)> stoppedWithError;
};

// One window's stream: its frames and, when configured, the audio its
// application plays. Outputs are added before the capture starts.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // Throws when the output cannot be delivered.
    virtual void addOutput(CaptureStreamOutput output) = 0;
    // Blocks until the capture runs; throws when it cannot start.
    virtual void startCapture() = 0;
    // Blocks until no handler runs any more. Errors are not reported.
    virtual void stopCapture() = 0;
};

// The window system as the capture engine sees it: what can be shared, and
// streams of it.
class CaptureStreamProvider {
public:
    virtual ~CaptureStreamProvider() = default;
    // The window with that id, or nothing when there is none. Throws when
    // the window system cannot be asked.
    virtual std::optional<ShareableWindow> window(std::uint32_t windowID) = 0;
    virtual std::unique_ptr<CaptureStream> makeStream(const ShareableWindow& window,
                                                      const CaptureStreamConfiguration& configuration,
                                                      CaptureStreamHandlers handlers) = 0;
};

} // namespace mirvak
