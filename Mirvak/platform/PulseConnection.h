#pragma once

#include "MirvakCore/platform/DomainError.h"

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <string>

namespace mirvak {

// One connection to the sound server (PulseAudio, or PipeWire through its
// PulseAudio service) with its own event thread.
//
// libpulse runs every callback on that thread with the loop lock held. Code
// on any other thread must hold a `Lock` while it touches the context or a
// stream of this connection. Each capture owns its own connection, so the
// event thread doubles as that capture's delivery thread.
class PulseConnection {
public:
    // The error domain of audio capture failures. The sound-server layer
    // reports under the domain of the platform service it stands in for, so
    // that capture journals classify failures alike whatever the backend.
    static constexpr const char* errorDomain = "AVFoundationErrorDomain";

    // This process could not make the client or its event thread (memory
    // or a process limit ran out): no answer about the server at all. Its
    // description is a CaptureStartError's, naming `what` failed.
    class StartFailure : public DomainError {
    public:
        explicit StartFailure(const std::string& what);
    };

    // Connects and waits until the server accepts the client. Throws a
    // `DomainError` (of `errorDomain`) when no server answers, and a
    // `StartFailure` when the client or its event thread cannot be made.
    // The event thread is named `threadName` for debuggers and `ps`.
    PulseConnection(const std::string& clientName, const std::string& threadName);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Holds the loop lock for its lifetime; a no-op on the event thread,
    // which already holds it while a callback runs.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
        bool locked_;
    };

    pa_context* context() const noexcept { return context_; }
    pa_threaded_mainloop* loop() const noexcept { return loop_; }
    bool inEventThread() const;

    // With the lock held and off the event thread: waits until `operation`
    // has completed or was cancelled (the connection failed), then releases
    // it. Throws a `DomainError` when `operation` is null (the request was
    // refused) and returns false when it was cancelled.
    bool await(pa_operation* operation) const;

    // Wakes every thread waiting in `wait()`. For callbacks.
    void signal() const;
    // With the lock held and off the event thread: sleeps until a callback
    // signals or the connection changes state.
    void wait() const;

    // True while the server still serves this client.
    bool isReady() const;
    // The last error of this connection as an error code and a text.
    int errorCode() const;
    std::string errorText() const;

    // Called on the event thread, once, when an established connection is
    // lost (server gone or the client was killed).
    void setLostHandler(std::function<void()> handler);

private:
    static void contextStateChanged(pa_context* context, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool established_ = false;
    bool lostReported_ = false;
    std::function<void()> lostHandler_;
};

// Host uptime at which the first frame of a block just read from a
// recording stream was captured: now minus the stream's latency, or, while
// the server has no latency figure yet, the moment the block began if it
// just completed. `frames` frames at `sampleRate` make up the block.
double pulseBlockCaptureStart(pa_stream* stream, std::int64_t frames, double sampleRate);

} // namespace mirvak
