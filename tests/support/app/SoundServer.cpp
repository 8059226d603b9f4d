/*
 * Makes PulseAudio's asynchronous calls look synchronous: a method takes the connection's lock,
 * starts an operation whose callback fills a local variable, and awaits it before reading that
 * variable. The methods that wait for a condition repeat such a query with sleeps between, outside
 * the lock. TestMicrophone is built from two modules loaded through a SoundServer, while
 * TonePlayer opens a connection of its own and computes its samples in the stream's write
 * callback.
 */
#include "tests/support/app/SoundServer.h"

#include "Mirvak/platform/PulseConnection.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mirvak::test {

SoundServer::SoundServer() : connection_(std::make_unique<PulseConnection>("Mirvak tests", "test.sound-server")) {}

SoundServer::~SoundServer() = default;

std::uint32_t SoundServer::loadModule(const std::string& name, const std::string& arguments) {
    PulseConnection::Lock lock(*connection_);
    // PulseAudio also reports a failed load with PA_INVALID_INDEX, so a refusal and a callback
    // that never ran both end in the exception below.
    std::uint32_t index = PA_INVALID_INDEX;
    auto loaded = [](pa_context*, std::uint32_t index, void* result) { *static_cast<std::uint32_t*>(result) = index; };
    connection_->await(pa_context_load_module(connection_->context(), name.c_str(), arguments.c_str(), loaded, &index));
    if (index == PA_INVALID_INDEX) {
        throw std::runtime_error("the sound server refused " + name + " " + arguments);
    }
    return index;
}

void SoundServer::unloadModule(std::uint32_t index) {
    PulseConnection::Lock lock(*connection_);
    // No callback is passed, so the caller does not learn whether the server agreed.
    connection_->await(pa_context_unload_module(connection_->context(), index, nullptr, nullptr));
}

std::uint32_t SoundServer::playbackStreamNamed(const std::string& name) {
    return awaitPlaybackStream(PA_PROP_MEDIA_NAME, name);
}

std::uint32_t SoundServer::awaitPlaybackStream(const std::string& key, const std::string& value) {
    // The callback is a C function pointer and cannot capture, so what it looks for and what it
    // finds travel together through the opaque pointer.
    struct Search {
        std::string key;
        std::string value;
        std::uint32_t index = PA_INVALID_INDEX;
    } search{key, value};
    // 200 attempts with 50 ms between them wait about ten seconds, plus the time of the queries.
    for (int attempt = 0; attempt < 200 && search.index == PA_INVALID_INDEX; ++attempt) {
        {
            PulseConnection::Lock lock(*connection_);
            connection_->await(pa_context_get_sink_input_info_list(
                connection_->context(),
                [](pa_context*, const pa_sink_input_info* info, int last, void* opaque) {
                    auto* search = static_cast<Search*>(opaque);
                    // The list ends with an extra call where `last` is not 0 and there is no info;
                    // a stream without the property gives null as well.
                    const char* found =
                        last == 0 && info != nullptr ? pa_proplist_gets(info->proplist, search->key.c_str()) : nullptr;
                    if (found != nullptr && search->value == found) {
                        // The scan does not stop here, so of several matching streams the last one
                        // listed wins.
                        search->index = info->index;
                    }
                },
                &search));
        }
        if (search.index == PA_INVALID_INDEX) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (search.index == PA_INVALID_INDEX) {
        throw std::runtime_error("no playback stream with " + key + " = " + value);
    }
    return search.index;
}

void SoundServer::movePlaybackStream(std::uint32_t index, const std::string& sinkName) {
    PulseConnection::Lock lock(*connection_);
    connection_->await(pa_context_move_sink_input_by_name(connection_->context(), index, sinkName.c_str(), nullptr, nullptr));
}

bool SoundServer::awaitSinkLatencyBelow(const std::string& sinkName, double seconds) {
    for (int attempt = 0; attempt < 250; ++attempt) {
        // Fresh for each attempt: a sink the server does not know leaves it empty, which counts as
        // not there yet.
        std::optional<pa_usec_t> latency;
        {
            PulseConnection::Lock lock(*connection_);
            connection_->await(pa_context_get_sink_info_by_name(
                connection_->context(), sinkName.c_str(),
                [](pa_context*, const pa_sink_info* info, int last, void* opaque) {
                    if (last == 0 && info != nullptr) {
                        *static_cast<std::optional<pa_usec_t>*>(opaque) = info->latency;
                    }
                },
                &latency));
        }
        // The server reports microseconds: 30000 becomes 0.03 s, which passes a bound of 0.05.
        if (latency && static_cast<double>(*latency) / PA_USEC_PER_SEC < seconds) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string SoundServer::uniqueName(const std::string& prefix) {
    // One counter serves all prefixes and threads of the process. The first TestMicrophone of
    // process 4711 may get feed_4711_0, mic_4711_1 and Test-Microphone_4711_2.
    static std::atomic<int> counter{0};
    return prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

TestMicrophone::TestMicrophone(SoundServer& server)
    : server_(server),
      sinkName_(SoundServer::uniqueName("feed")),
      sourceName_(SoundServer::uniqueName("mic")),
      description_(SoundServer::uniqueName("Test-Microphone")) {
    sinkModule_ = server_.loadModule("module-null-sink", "sink_name=" + sinkName_ +
                                                             " sink_properties=device.description=" + sinkName_);
    // Loaded second, because its master is the monitor of the sink made above.
    sourceModule_ = server_.loadModule("module-remap-source", "master=" + sinkName_ + ".monitor source_name=" +
                                                                  sourceName_ + " source_properties=device.description=" +
                                                                  description_);
}

TestMicrophone::~TestMicrophone() {
    // The source goes before the sink whose monitor it reads.
    disconnect();
    server_.unloadModule(sinkModule_);
}

void TestMicrophone::disconnect() {
    if (connected_) {
        // Makes a second call do nothing, so the destructor may follow an explicit disconnect().
        connected_ = false;
        server_.unloadModule(sourceModule_);
    }
}

// Lives on the heap at a fixed address, because the write callback keeps a raw pointer to it.
struct TonePlayer::State {
    std::unique_ptr<PulseConnection> connection;
    pa_stream* stream = nullptr;
    double frequency = 0;
    double amplitude = 0;
    // Samples produced so far, counted across callbacks so that the sine goes on without a jump
    // from one write to the next.
    std::int64_t frame = 0;
};

TonePlayer::TonePlayer(const std::string& sinkName, double frequency, double amplitude, std::optional<double> latency)
    : state_(std::make_unique<State>()) {
    state_->connection = std::make_unique<PulseConnection>("Mirvak tests", "test.tone");
    state_->frequency = frequency;
    state_->amplitude = amplitude;
    PulseConnection::Lock lock(*state_->connection);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 1};
    state_->stream = pa_stream_new(state_->connection->context(), "Test tone", &spec, nullptr);
    pa_stream_set_write_callback(
        state_->stream,
        [](pa_stream* stream, std::size_t bytes, void* opaque) {
            auto* state = static_cast<State*>(opaque);
            std::vector<float> samples(bytes / sizeof(float));
            for (float& sample : samples) {
                double t = static_cast<double>(state->frame++) / 48000.0;
                sample = static_cast<float>(state->amplitude * std::sin(2 * std::numbers::pi * state->frequency * t));
            }
            pa_stream_write(stream, samples.data(), samples.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
        },
        state_.get());
    // Wakes the wait() at the end of this constructor whenever the stream changes state.
    pa_stream_set_state_callback(
        state_->stream, [](pa_stream*, void* connection) { static_cast<PulseConnection*>(connection)->signal(); },
        state_->connection.get());
    pa_buffer_attr attributes;
    // All bits set is (uint32_t)-1, with which PulseAudio chooses a field's value itself; only the
    // target length is replaced below.
    std::memset(&attributes, 0xff, sizeof attributes);
    pa_stream_flags_t flags = PA_STREAM_NOFLAGS;
    if (latency) {
        // A latency of 0.02 s is 20000 microseconds, or 960 mono frames of 4 bytes: 3840 bytes.
        attributes.tlength = static_cast<std::uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(*latency * PA_USEC_PER_SEC), &spec));
        flags = PA_STREAM_ADJUST_LATENCY;
    }
    if (pa_stream_connect_playback(state_->stream, sinkName.c_str(), latency ? &attributes : nullptr, flags, nullptr,
                                   nullptr) < 0) {
        throw std::runtime_error("cannot play into " + sinkName);
    }
    // Connecting only starts the attempt. The loop ends when the stream is ready, or throws once
    // it has failed or been terminated.
    while (pa_stream_get_state(state_->stream) != PA_STREAM_READY) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(state_->stream))) {
            throw std::runtime_error("cannot play into " + sinkName);
        }
        state_->connection->wait();
    }
}

TonePlayer::~TonePlayer() {
    {
        PulseConnection::Lock lock(*state_->connection);
        // The callbacks are removed first, so that disconnecting cannot call into the state being
        // torn down.
        pa_stream_set_write_callback(state_->stream, nullptr, nullptr);
        pa_stream_set_state_callback(state_->stream, nullptr, nullptr);
        pa_stream_disconnect(state_->stream);
        pa_stream_unref(state_->stream);
    }
    // Only after the block above has given up its lock, which refers to this connection.
    state_->connection.reset();
}

} // namespace mirvak::test
