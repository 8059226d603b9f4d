/*
 * Records one source over a connection of its own and passes on what arrives as time-stamped float
 * blocks. start() runs on the caller's thread under the loop lock until the stream is ready; from
 * then on the static callbacks on the event thread do the work. running_ gates the samples and any
 * failure after the start, and cutoff_, set by stop(), trims the last blocks while drain() waits
 * for them. The stream is taken down before its connection.
 */
#include "Mirvak/platform/PulseMicrophoneCapture.h"

#include "MirvakCore/platform/DomainError.h"
#include "Mirvak/platform/MicrophoneDeviceMonitor.h"
#include "Mirvak/platform/PulseConnection.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace mirvak {

namespace {

struct SourceLookup {
    bool found = false;
    std::optional<MicrophoneDevice> device;
    int channels = 0;
};

// Fragments of 50 ms keep the delivery steady, and each wakes this thread
// and the writer a third as often as 20 ms did.
constexpr pa_usec_t fragmentDuration = 50 * PA_USEC_PER_MSEC;

} // namespace

PulseMicrophoneCapture::PulseMicrophoneCapture(MicrophoneDevice device, SampleHandler samples, FailureHandler failure)
    : device_(std::move(device)), samples_(std::move(samples)), failure_(std::move(failure)) {}

PulseMicrophoneCapture::~PulseMicrophoneCapture() {
    stop();
}

void PulseMicrophoneCapture::start() {
    if (started_ || stopped_) {
        return;
    }
    // Set before anything can fail, so a failed start is not tried again. Its connection, if one
    // was made, stays open until stop().
    started_ = true;
    try {
        connection_ = std::make_unique<PulseConnection>("Mirvak", "Mirvak.microphone.samples");
    } catch (const DomainError& error) {
        failure_(error.description());
        return;
    }
    PulseConnection::Lock lock(*connection_);
    pa_context* context = connection_->context();

    // The callback writes to this local through a pointer, which holds because await() returns
    // only after the operation has ended.
    SourceLookup lookup;
    auto seen = [](pa_context*, const pa_source_info* source, int last, void* opaque) {
        // The answer closes with a call whose `last` is not 0 and that carries no source, so a
        // name the server does not know leaves `found` false.
        if (last == 0 && source != nullptr) {
            auto* lookup = static_cast<SourceLookup*>(opaque);
            lookup->found = true;
            lookup->device = MicrophoneDeviceMonitor::deviceFromSource(*source);
            lookup->channels = source->sample_spec.channels;
        }
    };
    bool answered = false;
    try {
        answered = connection_->await(pa_context_get_source_info_by_name(context, device_.id.c_str(), seen, &lookup));
    } catch (const DomainError& error) {
        failure_(error.description());
        return;
    }
    if (!answered) {
        failure_(connection_->errorText());
        return;
    }
    if (!lookup.found || !lookup.device) {
        failure_(disconnectedMessage);
        return;
    }

    // A six-channel source is recorded as two channels, and a count of 0 becomes 1; the server
    // converts to the layout and rate asked for.
    channels_ = std::clamp(lookup.channels, 1, 2);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate), static_cast<std::uint8_t>(channels_)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(context, "Microphone", &spec, &map);
    if (stream_ == nullptr) {
        failure_(connection_->errorText());
        return;
    }
    pa_stream_set_state_callback(stream_, &PulseMicrophoneCapture::streamStateChanged, this);
    pa_stream_set_read_callback(stream_, &PulseMicrophoneCapture::streamReadable, this);
    pa_stream_set_suspended_callback(stream_, &PulseMicrophoneCapture::streamSuspended, this);

    pa_buffer_attr attributes;
    // All bits set in a field asks the server for its default; only fragsize is then chosen. In
    // stereo, 50 ms are 2400 frames of 8 bytes, so 19200 bytes.
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(fragmentDuration, &spec));
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY |
                                                PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_record(stream_, device_.id.c_str(), &attributes, flags) < 0) {
        releaseStream();
        failure_(notIndependentMessage);
        return;
    }
    // wait() gives up the loop lock while it sleeps, which lets streamStateChanged run and signal.
    // The state is read anew after each wake, since a wake alone does not say what changed.
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) {
            break;
        }
        if (!PA_STREAM_IS_GOOD(state)) {
            int code = connection_->errorCode();
            releaseStream();
            failure_(code == PA_ERR_NOENTITY ? disconnectedMessage : didNotStartMessage);
            return;
        }
        connection_->wait();
    }
    // Until here the callbacks report and deliver nothing, so a stream that fails while connecting
    // is reported once, by the loop above.
    running_ = true;
    connection_->setLostHandler([this] {
        fail(connection_->errorText());
    });
}

void PulseMicrophoneCapture::stop() {
    // Taken first: what was captured before this moment is part of the
    // recording, even if the server has not handed it over yet.
    const double stoppedAt = hostUptime();
    stopped_ = true;
    if (!connection_) {
        return;
    }
    {
        // running_ must stay true through drain(), or streamReadable would discard the awaited
        // blocks. The lock must be released before the connection is reset, because its destructor
        // joins the event thread, which needs that lock to finish.
        PulseConnection::Lock lock(*connection_);
        drain(stoppedAt);
        running_ = false;
        releaseStream();
    }
    connection_->setLostHandler(nullptr);
    connection_.reset();
}

void PulseMicrophoneCapture::drain(double until) {
    cutoff_ = static_cast<std::int64_t>(std::llround(until * sampleRate));
    if (stream_ == nullptr || !running_) {
        return;
    }
    // Woken by every delivery (the read callback signals while a cutoff is
    // set) and, at the latest, by this timer.
    pa_context* context = connection_->context();
    pa_time_event* deadline = pa_context_rttime_new(
        context, pa_rtclock_now() + static_cast<pa_usec_t>(drainLimit * PA_USEC_PER_SEC),
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* connection) {
            static_cast<PulseConnection*>(connection)->signal();
        },
        connection_.get());
    const double giveUpAt = hostUptime() + drainLimit;
    // Before the first block the clock has no end, which counts as 0 and keeps the wait going. A
    // suspended source hands over nothing, so it is not waited for.
    while (running_ && stream_ != nullptr && pa_stream_is_suspended(stream_) != 1 &&
           clock_.end().value_or(0) < *cutoff_ && hostUptime() < giveUpAt) {
        connection_->wait();
    }
    if (deadline != nullptr) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection_->loop());
        api->time_free(deadline);
    }
}

void PulseMicrophoneCapture::releaseStream() {
    if (stream_ == nullptr) {
        return;
    }
    // The callbacks go first, so that the disconnect below is not taken for a failure of the
    // stream. The caller holds the loop lock.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseMicrophoneCapture::fail(const std::string& message) {
    if (running_) {
        failure_(message);
    }
}

void PulseMicrophoneCapture::streamStateChanged(pa_stream* stream, void* opaque) {
    auto* self = static_cast<PulseMicrophoneCapture*>(opaque);
    pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state) && self->running_) {
        int code = self->connection_->errorCode();
        // Recording is pinned to its source, so the server ends the stream
        // when the source goes away.
        if (code == PA_ERR_KILLED || code == PA_ERR_NOENTITY) {
            self->fail(disconnectedMessage);
        } else if (code != PA_OK) {
            self->fail(pa_strerror(code));
        } else {
            self->fail(stoppedUnexpectedlyMessage);
        }
        // Cleared only after fail(), which stays silent once this is false.
        self->running_ = false;
    }
    self->connection_->signal();
}

void PulseMicrophoneCapture::streamSuspended(pa_stream* stream, void* opaque) {
    auto* self = static_cast<PulseMicrophoneCapture*>(opaque);
    // The callback also comes when the source resumes, which needs no report. running_ stays true,
    // so delivery goes on by itself afterwards.
    if (pa_stream_is_suspended(stream) == 1) {
        self->fail(interruptedMessage);
        // Whatever arrives after the source resumes starts a new anchor.
        self->clock_.reset();
    }
}

void PulseMicrophoneCapture::streamReadable(pa_stream* stream, std::size_t, void* opaque) {
    auto* self = static_cast<PulseMicrophoneCapture*>(opaque);
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(self->channels_);
    for (;;) {
        const void* data = nullptr;
        std::size_t available = 0;
        // One callback empties the whole queue. A length of 0 means nothing is left and nothing to
        // drop; a hole has a length but no data and is dropped like a block.
        if (pa_stream_peek(stream, &data, &available) < 0 || available == 0) {
            return;
        }
        auto frames = static_cast<std::int64_t>(available / frameBytes);
        double firstStart = pulseBlockCaptureStart(stream, frames, sampleRate);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * frameBytes);
        // A hole (no data) reads as silence so that the count stays true.
        if (data != nullptr) {
            std::memcpy(bytes.data(), data, bytes.size());
        }
        pa_stream_drop(stream);
        if (frames == 0) {
            continue;
        }
        // Stamped even when nothing will be delivered, since drain() watches the clock's end.
        MediaTime start = self->clock_.stamp(frames, firstStart);
        // With a cutoff of 96000 (a stop at 2.0 s), a 2400-frame block starting at 95000 keeps
        // 1000 frames; one starting at 97000 gives -1000, clamped to 0, and is not delivered.
        if (self->cutoff_) {
            // Stopping: only what was captured before the stop.
            const std::int64_t kept = std::clamp<std::int64_t>(*self->cutoff_ - start.value, 0, frames);
            frames = kept;
            bytes.resize(static_cast<std::size_t>(kept) * frameBytes);
            self->connection_->signal();
        }
        if (self->running_ && frames > 0) {
            self->samples_(MediaSample::audio(
                AudioFormat::linearPCM(AudioFormat::SampleType::float32, static_cast<std::uint32_t>(self->channels_), sampleRate),
                frames, std::move(bytes), start));
        }
    }
}

} // namespace mirvak
