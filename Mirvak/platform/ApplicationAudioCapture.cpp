#include "Mirvak/platform/ApplicationAudioCapture.h"

#include "Mirvak/platform/AudioMixBus.h"
#include "Mirvak/platform/PulseConnection.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace mirvak {

namespace {

// Four seconds of room ahead of the mixer: far more than any stream's
// latency, so nothing in time is dropped as too early.
constexpr std::int64_t busCapacity = 4 * ApplicationAudioCapture::sampleRate;
// Each fragment wakes the sound thread, the mixer and the writer; 50 ms
// wakes them a third as often as 20 ms did and still arrives long before
// its block is mixed.
constexpr pa_usec_t fragmentDuration = 50 * PA_USEC_PER_MSEC;

const SystemLog& captureLog() {
    // Never destroyed: threads that outlive main (a helper's watcher, a
    // worker's supervisor) may still log while the process exits.
    static const SystemLog* const log = new SystemLog("ApplicationAudio");
    return *log;
}

std::optional<pid_t> parentOf(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    // "pid (command) state ppid ...": the command may hold spaces and
    // parentheses, so read after the last ")".
    std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (!(rest >> state >> parent)) {
        return std::nullopt;
    }
    return static_cast<pid_t>(parent);
}

} // namespace

struct ApplicationAudioCapture::Input {
    ApplicationAudioCapture* owner = nullptr;
    std::uint32_t sinkInput = PA_INVALID_INDEX;
    std::uint32_t sink = PA_INVALID_INDEX;
    pa_stream* stream = nullptr;
    // The bus position of this stream's next frame, once anchored.
    std::optional<std::int64_t> next;

    // The server ends a recording when its playback stream moves (or goes
    // away). Look at the playback stream again: if it still plays for us,
    // it is recorded afresh, from its sink's monitor.
    static void stateChanged(pa_stream* stream, void* opaque) {
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            return;
        }
        auto* input = static_cast<Input*>(opaque);
        pa_operation* operation = pa_context_get_sink_input_info(
            pa_stream_get_context(stream), input->sinkInput,
            [](pa_context*, const pa_sink_input_info* info, int last, void* owner) {
                if (last == 0 && info != nullptr) {
                    static_cast<ApplicationAudioCapture*>(owner)->consider(*info);
                }
            },
            input->owner);
        if (operation != nullptr) {
            pa_operation_unref(operation);
        }
    }

    static void readable(pa_stream* stream, std::size_t, void* opaque) {
        auto* input = static_cast<Input*>(opaque);
        AudioMixBus& bus = *input->owner->bus_;
        const std::size_t frameBytes = sizeof(float) * channels;
        for (;;) {
            const void* data = nullptr;
            std::size_t available = 0;
            if (pa_stream_peek(stream, &data, &available) < 0 || available == 0) {
                return;
            }
            auto frames = static_cast<std::int64_t>(available / frameBytes);
            double firstStart = pulseBlockCaptureStart(stream, frames, sampleRate);
            // Anchored once; the stream's own count places everything
            // after. A stream that fell behind the mixer (its data would
            // only be dropped as late) starts over at the present.
            std::int64_t observed = std::llround(firstStart * sampleRate);
            if (!input->next || *input->next + frames <= bus.readPosition()) {
                input->next = std::max(observed, bus.readPosition());
            }
            if (data != nullptr) {
                bus.add(*input->next, static_cast<const float*>(data), frames);
            }
            *input->next += frames;
            pa_stream_drop(stream);
        }
    }
};

ApplicationAudioCapture::ApplicationAudioCapture(pid_t processID, SampleHandler samples, StopHandler stopped)
    : processID_(processID), samples_(std::move(samples)), stopped_(std::move(stopped)) {}

ApplicationAudioCapture::~ApplicationAudioCapture() {
    stop();
}

bool ApplicationAudioCapture::isSameOrDescendant(pid_t candidate, pid_t ancestor) {
    // Bounded: a process tree is never this deep, and a loop (a reused pid
    // read mid-change) must not hang the caller.
    for (int depth = 0; depth < 256; ++depth) {
        if (candidate == ancestor) {
            return true;
        }
        if (candidate <= 1) {
            return false;
        }
        auto parent = parentOf(candidate);
        if (!parent) {
            return false;
        }
        candidate = *parent;
    }
    return false;
}

void ApplicationAudioCapture::start() {
    connection_ = std::make_unique<PulseConnection>("Mirvak", "Mirvak.application-audio");
    const std::int64_t startPosition = std::llround(hostUptime() * sampleRate);
    bus_ = std::make_unique<AudioMixBus>(channels, startPosition, busCapacity);
    {
        PulseConnection::Lock lock(*connection_);
        pa_context* context = connection_->context();
        pa_context_set_subscribe_callback(
            context,
            [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
                sinkInputEvent(context, static_cast<int>(type), index, self);
            },
            this);
        if (!connection_->await(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))) {
            throw DomainError(PulseConnection::errorDomain, connection_->errorCode(),
                              "Cannot follow the sound server's playback streams: " + connection_->errorText());
        }
        auto seen = [](pa_context*, const pa_sink_input_info* info, int last, void* self) {
            if (last == 0 && info != nullptr) {
                static_cast<ApplicationAudioCapture*>(self)->consider(*info);
            }
        };
        if (!connection_->await(pa_context_get_sink_input_info_list(context, seen, this))) {
            throw DomainError(PulseConnection::errorDomain, connection_->errorCode(),
                              "The sound server did not list its playback streams: " + connection_->errorText());
        }
    }
    connection_->setLostHandler([this] {
        {
            std::lock_guard lock(mutex_);
            failure_ = DomainError(PulseConnection::errorDomain, connection_->errorCode(),
                                   "The connection to the sound server was lost: " + connection_->errorText());
        }
        wake_.notify_all();
    });
    mixer_ = std::thread([this] { mix(); });
}

void ApplicationAudioCapture::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    if (mixer_.joinable()) {
        mixer_.join();
    }
    if (!connection_) {
        return;
    }
    connection_->setLostHandler(nullptr);
    {
        PulseConnection::Lock lock(*connection_);
        pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
        while (!inputs_.empty()) {
            release(inputs_.begin()->first);
        }
    }
    connection_.reset();
}

void ApplicationAudioCapture::sinkInputEvent(pa_context* context, int type, std::uint32_t index, void* opaque) {
    auto* self = static_cast<ApplicationAudioCapture*>(opaque);
    auto event = static_cast<pa_subscription_event_type_t>(type);
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        return;
    }
    if ((event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        self->release(index);
        return;
    }
    // New, or changed (moved to another sink, for instance).
    pa_operation* operation = pa_context_get_sink_input_info(
        context, index,
        [](pa_context*, const pa_sink_input_info* info, int last, void* self) {
            if (last == 0 && info != nullptr) {
                static_cast<ApplicationAudioCapture*>(self)->consider(*info);
            }
        },
        self);
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

void ApplicationAudioCapture::consider(const pa_sink_input_info& info) {
    pid_t process = 0;
    if (const char* text = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
        process = static_cast<pid_t>(std::strtol(text, nullptr, 10));
    }
    bool wanted = process > 0 && process != ::getpid() && isSameOrDescendant(process, processID_);
    auto followed = inputs_.find(info.index);
    if (followed != inputs_.end()) {
        if (wanted && followed->second->sink == info.sink &&
            PA_STREAM_IS_GOOD(pa_stream_get_state(followed->second->stream))) {
            return;
        }
        // Moved to another sink, whose monitor must be followed instead, or
        // the recording was ended by the server (it ends the recordings of
        // a playback stream whenever that stream moves).
        release(info.index);
    }
    if (!wanted) {
        return;
    }
    struct Request {
        ApplicationAudioCapture* owner;
        std::uint32_t sinkInput;
    };
    auto* request = new Request{this, info.index};
    pa_operation* operation = pa_context_get_sink_info_by_index(
        connection_->context(), info.sink,
        [](pa_context*, const pa_sink_info* sink, int last, void* opaque) {
            auto* request = static_cast<Request*>(opaque);
            if (last != 0) {
                delete request;
                return;
            }
            if (sink != nullptr && sink->monitor_source_name != nullptr) {
                request->owner->follow(request->sinkInput, sink->index, sink->monitor_source_name);
            }
        },
        request);
    if (operation == nullptr) {
        delete request;
    } else {
        pa_operation_unref(operation);
    }
}

void ApplicationAudioCapture::follow(std::uint32_t sinkInput, std::uint32_t sink, const char* monitorSource) {
    // Recordings whose playback stream vanished before they were set up
    // have failed by now; let them go.
    for (auto it = inputs_.begin(); it != inputs_.end();) {
        auto next = std::next(it);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(it->second->stream))) {
            release(it->first);
        }
        it = next;
    }
    if (inputs_.count(sinkInput) != 0 || !bus_) {
        return;
    }
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate), static_cast<std::uint8_t>(channels)};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    pa_stream* stream = pa_stream_new(connection_->context(), "Application audio", &spec, &map);
    if (stream == nullptr) {
        captureLog().error("Cannot record a playback stream: " + connection_->errorText());
        return;
    }
    auto input = std::make_unique<Input>();
    input->owner = this;
    input->sinkInput = sinkInput;
    input->sink = sink;
    input->stream = stream;
    // Record this one playback stream, not everything the sink plays.
    pa_stream_set_monitor_stream(stream, sinkInput);
    pa_stream_set_read_callback(stream, &Input::readable, input.get());
    pa_stream_set_state_callback(stream, &Input::stateChanged, input.get());
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(fragmentDuration, &spec));
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY |
                                                PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_record(stream, monitorSource, &attributes, flags) < 0) {
        captureLog().error("Cannot record a playback stream: " + connection_->errorText());
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return;
    }
    inputs_[sinkInput] = std::move(input);
}

void ApplicationAudioCapture::release(std::uint32_t sinkInput) {
    auto found = inputs_.find(sinkInput);
    if (found == inputs_.end()) {
        return;
    }
    pa_stream* stream = found->second->stream;
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    inputs_.erase(found);
}

void ApplicationAudioCapture::mix() {
    std::int64_t position = bus_->readPosition();
    const AudioFormat format = AudioFormat::linearPCM(AudioFormat::SampleType::float32, channels, sampleRate);
    for (;;) {
        // A block leaves once its last frame is `mixDelay` in the past.
        double due = static_cast<double>(position + blockFrames) / sampleRate + mixDelay;
        {
            std::unique_lock lock(mutex_);
            auto wait = std::chrono::duration<double>(due - hostUptime());
            auto deadline = std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
            wake_.wait_until(lock, deadline, [this] { return stopRequested_ || failure_.has_value(); });
            if (stopRequested_) {
                return;
            }
            if (failure_) {
                DomainError failure = *failure_;
                lock.unlock();
                stopped_(failure);
                return;
            }
        }
        if (hostUptime() < due) {
            continue;
        }
        std::vector<float> mixed = bus_->take(blockFrames);
        std::vector<std::uint8_t> bytes(mixed.size() * sizeof(float));
        std::memcpy(bytes.data(), mixed.data(), bytes.size());
        samples_(MediaSample::audio(format, blockFrames, std::move(bytes), MediaTime::make(position, sampleRate)));
        position += blockFrames;
    }
}

} // namespace mirvak
