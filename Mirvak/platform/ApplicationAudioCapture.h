#pragma once

#include "Mirvak/media/MediaSample.h"
#include "MirvakCore/platform/DomainError.h"

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct pa_context;
struct pa_sink_input_info;
struct pa_stream;

namespace mirvak {

class AudioMixBus;
class PulseConnection;

// Records what one application plays: every sound-server stream (sink
// input) of the application's process or of any of its descendants, since
// browsers play from helper processes. Each such stream is recorded on its
// own through the monitor of the sink it plays to, so other applications'
// sound on the same output stays out; streams that appear later are picked
// up and streams that end are let go. Sound of this process itself is
// never recorded.
//
// The streams are mixed into one stereo 48 kHz float stream driven by the
// host clock: a block of `blockFrames` frames follows every
// `blockFrames` / 48,000 seconds whether anything plays or not (silence
// then), stamped by frame count on the host uptime clock. Blocks leave
// `mixDelay` seconds after their time so that every stream's data for them
// has arrived. Samples and the stop are reported on the capture's own mixer
// thread.
class ApplicationAudioCapture {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr std::int64_t blockFrames = 2400; // 50 ms
    static constexpr double mixDelay = 0.25;

    using SampleHandler = std::function<void(MediaSample sample)>;
    // The capture ended on its own (the sound server went away).
    using StopHandler = std::function<void(const DomainError& error)>;

    ApplicationAudioCapture(pid_t processID, SampleHandler samples, StopHandler stopped);
    ~ApplicationAudioCapture();
    ApplicationAudioCapture(const ApplicationAudioCapture&) = delete;
    ApplicationAudioCapture& operator=(const ApplicationAudioCapture&) = delete;

    // Connects and starts following the application's streams. Throws a
    // `DomainError` when no sound server answers. Called once.
    void start();
    // Ends the capture; blocks until no handler runs any more. Never call it
    // from a handler.
    void stop();

    // Whether `candidate` is `ancestor` or descends from it (through
    // /proc). Exposed for tests.
    static bool isSameOrDescendant(pid_t candidate, pid_t ancestor);

private:
    struct Input;

    static void sinkInputEvent(pa_context* context, int type, std::uint32_t index, void* self);
    void consider(const pa_sink_input_info& info);
    void follow(std::uint32_t sinkInput, std::uint32_t sink, const char* monitorSource);
    void release(std::uint32_t sinkInput);
    void mix();

    const pid_t processID_;
    SampleHandler samples_;
    StopHandler stopped_;
    std::unique_ptr<PulseConnection> connection_;
    std::unique_ptr<AudioMixBus> bus_;
    // Followed sink inputs by index; touched on the event thread only (or
    // with the connection's lock held).
    std::map<std::uint32_t, std::unique_ptr<Input>> inputs_;

    std::thread mixer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    std::optional<DomainError> failure_;
};

} // namespace mirvak
