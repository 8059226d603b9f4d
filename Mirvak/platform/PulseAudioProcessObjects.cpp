#include "Mirvak/platform/PulseAudioProcessObjects.h"

#include "Mirvak/platform/PulseConnection.h"
#include "MirvakCore/platform/ApplicationIdentity.h"
#include "MirvakCore/platform/DomainError.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

namespace {

struct Stream {
    std::uint32_t index = 0;
    std::int32_t processID = 0;
    std::string binary;
    bool running = false;
};

std::optional<Stream> streamOf(std::uint32_t index, pa_proplist* properties, bool corked) {
    const char* process = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    if (process == nullptr) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long id = std::strtol(process, &end, 10);
    if (end == process || *end != '\0' || id <= 0 || id > INT32_MAX) {
        return std::nullopt;
    }
    Stream stream;
    stream.index = index;
    stream.processID = static_cast<std::int32_t>(id);
    if (const char* binary = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_BINARY)) {
        stream.binary = binary;
    }
    stream.running = !corked;
    return stream;
}

std::optional<std::string> identityOf(std::int32_t processID, const std::string& binary) {
    if (!binary.empty()) {
        if (auto known = ApplicationIdentity::bundleIDForExecutable(binary)) {
            return known;
        }
    }
    std::error_code error;
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
    if (error) {
        return std::nullopt;
    }
    return ApplicationIdentity::bundleIDForExecutable(executable.string());
}

struct Collected {
    std::vector<Stream> streams;
};

} // namespace

PulseAudioProcessObjects::PulseAudioProcessObjects() = default;

PulseAudioProcessObjects::~PulseAudioProcessObjects() { stopListening(); }

PulseConnection* PulseAudioProcessObjects::connection(int& status) {
    if (connection_ && connection_->isReady()) {
        return connection_.get();
    }
    connection_.reset();
    listening_ = false;
    try {
        connection_ = std::make_unique<PulseConnection>("Mirvak", "Mirvak.audioProcesses");
    } catch (const DomainError& error) {
        status = error.code() != 0 ? error.code() : PA_ERR_CONNECTIONREFUSED;
        return nullptr;
    }
    return connection_.get();
}

AudioProcessObjects::Listing PulseAudioProcessObjects::list() {
    std::lock_guard guard(mutex_);
    Listing listing;
    PulseConnection* server = connection(listing.status);
    if (server == nullptr) {
        return listing;
    }
    Collected playback;
    Collected recording;
    bool recordingRead = false;
    {
        PulseConnection::Lock lock(*server);
        pa_context* context = server->context();
        auto seenPlayback = [](pa_context*, const pa_sink_input_info* info, int last, void* into) {
            if (last == 0 && info != nullptr) {
                if (auto stream = streamOf(info->index, info->proplist, info->corked != 0)) {
                    static_cast<Collected*>(into)->streams.push_back(*stream);
                }
            }
        };
        if (!server->await(pa_context_get_sink_input_info_list(context, seenPlayback, &playback))) {
            listing.status = server->errorCode() != 0 ? server->errorCode() : PA_ERR_CONNECTIONTERMINATED;
            return listing;
        }
        auto seenRecording = [](pa_context*, const pa_source_output_info* info, int last, void* into) {
            if (last == 0 && info != nullptr) {
                if (auto stream = streamOf(info->index, info->proplist, info->corked != 0)) {
                    static_cast<Collected*>(into)->streams.push_back(*stream);
                }
            }
        };
        recordingRead = server->await(pa_context_get_source_output_info_list(context, seenRecording, &recording));
        if (!recordingRead) {
            listing.inputStatus = server->errorCode() != 0 ? server->errorCode() : PA_ERR_CONNECTIONTERMINATED;
        }
    }

    std::map<std::int32_t, Object> objects;
    std::map<std::int32_t, std::string> binaries;
    auto objectFor = [&](const Stream& stream) -> Object& {
        Object& object = objects[stream.processID];
        object.processID = stream.processID;
        if (!binaries.contains(stream.processID) || binaries[stream.processID].empty()) {
            binaries[stream.processID] = stream.binary;
        }
        return object;
    };
    std::map<std::uint32_t, std::int32_t> playbackOwners;
    std::map<std::uint32_t, std::int32_t> recordingOwners;
    for (const Stream& stream : playback.streams) {
        Object& object = objectFor(stream);
        object.runningOutput = object.runningOutput.value_or(false) || stream.running;
        playbackOwners[stream.index] = stream.processID;
    }
    for (const Stream& stream : recording.streams) {
        Object& object = objectFor(stream);
        object.runningInput = object.runningInput.value_or(false) || stream.running;
        recordingOwners[stream.index] = stream.processID;
    }
    {
        // The event thread reads them while it holds the loop lock.
        PulseConnection::Lock lock(*server);
        playbackOwners_ = std::move(playbackOwners);
        recordingOwners_ = std::move(recordingOwners);
    }
    for (auto& [process, object] : objects) {
        // A process with only one kind of stream runs none of the other;
        // a kind that could not be read stays unknown.
        if (!object.runningOutput) {
            object.runningOutput = false;
        }
        if (!object.runningInput && recordingRead) {
            object.runningInput = false;
        }
        object.bundleID = identityOf(process, binaries[process]);
        listing.objects.push_back(object);
    }
    return listing;
}

bool PulseAudioProcessObjects::listen(Listeners listeners) {
    std::lock_guard guard(mutex_);
    int status = 0;
    PulseConnection* server = connection(status);
    if (server == nullptr) {
        return false;
    }
    PulseConnection::Lock lock(*server);
    listeners_ = std::move(listeners);
    pa_context_set_subscribe_callback(
        server->context(),
        [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
            streamEvent(context, static_cast<int>(type), index, self);
        },
        this);
    const auto mask =
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
    if (!server->await(pa_context_subscribe(server->context(), mask, nullptr, nullptr))) {
        pa_context_set_subscribe_callback(server->context(), nullptr, nullptr);
        listeners_ = {};
        return false;
    }
    server->setLostHandler([this] {
        // On the event thread, with the loop lock held: only tell.
        if (listeners_.lost) {
            listeners_.lost();
        }
    });
    listening_ = true;
    return true;
}

void PulseAudioProcessObjects::stopListening() {
    std::lock_guard guard(mutex_);
    if (!connection_) {
        listeners_ = {};
        listening_ = false;
        return;
    }
    {
        PulseConnection::Lock lock(*connection_);
        connection_->setLostHandler(nullptr);
        pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
        listeners_ = {};
    }
    if (listening_) {
        // Unsubscribing takes a round trip; a fresh connection next time is
        // as cheap and leaves no subscription behind.
        connection_.reset();
    }
    listening_ = false;
}

void PulseAudioProcessObjects::streamEvent(void*, int type, std::uint32_t index, void* opaque) {
    auto* self = static_cast<PulseAudioProcessObjects*>(opaque);
    const auto event = static_cast<pa_subscription_event_type_t>(type);
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT && facility != PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
        return;
    }
    // The listing replaces the owner maps only while it holds the loop
    // lock, which this thread holds now.
    if (kind == PA_SUBSCRIPTION_EVENT_CHANGE) {
        const auto& owners =
            facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT ? self->playbackOwners_ : self->recordingOwners_;
        if (const auto found = owners.find(index); found != owners.end()) {
            if (self->listeners_.stateChanged) {
                self->listeners_.stateChanged(found->second);
            }
            return;
        }
    }
    if (self->listeners_.listChanged) {
        self->listeners_.listChanged();
    }
}

} // namespace mirvak
