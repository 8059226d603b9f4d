#pragma once

#include "Mirvak/media/MicrophoneCaptureSession.h"
#include "Mirvak/media/MicrophoneDevice.h"
#include "Mirvak/media/MediaSample.h"
#include "Mirvak/platform/AudioSampleClock.h"

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct pa_stream;

namespace mirvak {

class PulseConnection;

// Records one microphone (a sound-server source) as 48 kHz interleaved
// float samples with the source's channel count (one or two), stamped on
// the host uptime clock.
//
// `samples` is called on the capture's own delivery thread
// ("Mirvak.microphone.samples"). `failure` is called with one of the texts
// below (or the sound server's description of an error) from the thread
// running `start()` or from the delivery thread, possibly more than once;
// none of them ends another capture. The capture is never moved to another
// source: when its microphone goes away it fails instead of silently
// recording some other input.
class PulseMicrophoneCapture final : public MicrophoneCaptureSession {
public:
    using SampleHandler = std::function<void(MediaSample sample)>;
    using FailureHandler = std::function<void(const std::string& message)>;

    static constexpr int sampleRate = 48000;

    static constexpr const char* disconnectedMessage = "Microphone disconnected";
    static constexpr const char* notIndependentMessage = "Microphone cannot be captured independently";
    static constexpr const char* didNotStartMessage = "Microphone did not start; other inputs continue recording";
    static constexpr const char* stoppedUnexpectedlyMessage = "Microphone capture stopped unexpectedly";
    static constexpr const char* interruptedMessage = "Microphone capture interrupted";

    PulseMicrophoneCapture(MicrophoneDevice device, SampleHandler samples, FailureHandler failure);
    ~PulseMicrophoneCapture() override;

    // At most this long past the stop, the capture waits for audio the
    // microphone captured before it.
    static constexpr double drainLimit = 1.0;

    // Blocks until the microphone records or has failed. Does nothing once
    // stopped, and nothing the second time.
    void start() override;
    // Delivers what the microphone captured before this call and is still
    // on its way (in the sound server's buffers, which hold as much as the
    // source's latency), waiting up to `drainLimit` for it; nothing
    // captured from this moment on is delivered, the last buffer is cut
    // there. Then blocks until no callback runs any more. Never call it
    // from `samples` or `failure`.
    void stop() override;

    const MicrophoneDevice& device() const { return device_; }

private:
    static void streamStateChanged(pa_stream* stream, void* self);
    static void streamReadable(pa_stream* stream, std::size_t bytes, void* self);
    static void streamSuspended(pa_stream* stream, void* self);
    void fail(const std::string& message);
    void drain(double until);
    void releaseStream();

    MicrophoneDevice device_;
    SampleHandler samples_;
    FailureHandler failure_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    AudioSampleClock clock_{sampleRate};
    int channels_ = 1;
    bool started_ = false;
    bool stopped_ = false;
    // Guarded by the connection's loop lock.
    bool running_ = false;
    // Host uptime in frames from which nothing is delivered (set by stop).
    std::optional<std::int64_t> cutoff_;
};

} // namespace mirvak
