#include "Mirvak/platform/MicrophoneDeviceMonitor.h"

#include "MirvakCore/platform/DomainError.h"
#include "Mirvak/platform/PulseConnection.h"
#include "MirvakCore/platform/SystemLog.h"

#include <pulse/pulseaudio.h>

#include <utility>

namespace mirvak {

MicrophoneDeviceMonitor::MicrophoneDeviceMonitor(Handler handler)
    : handler_(std::move(handler)),
      connection_(std::make_unique<PulseConnection>("Mirvak", "Mirvak.microphone.devices")) {
    PulseConnection::Lock lock(*connection_);
    pa_context* context = connection_->context();
    pa_context_set_subscribe_callback(
        context,
        [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
            sourceEvent(context, static_cast<int>(type), index, self);
        },
        this);
    // Subscribe before listing, so that no source can appear unseen in
    // between; a source seen twice is known by its index.
    if (!connection_->await(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))) {
        throw DomainError(PulseConnection::errorDomain, connection_->errorCode(),
                            "Cannot follow the sound server's sources: " + connection_->errorText());
    }
    auto collect = [](pa_context*, const pa_source_info* source, int last, void* self) {
        if (last == 0 && source != nullptr) {
            if (auto device = deviceFromSource(*source)) {
                static_cast<MicrophoneDeviceMonitor*>(self)->known_[source->index] = std::move(*device);
            }
        }
    };
    if (!connection_->await(pa_context_get_source_info_list(context, collect, this))) {
        throw DomainError(PulseConnection::errorDomain, connection_->errorCode(),
                            "The sound server did not list its sources: " + connection_->errorText());
    }
}

MicrophoneDeviceMonitor::~MicrophoneDeviceMonitor() {
    {
        PulseConnection::Lock lock(*connection_);
        pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
    }
    connection_.reset();
}

void MicrophoneDeviceMonitor::sourceEvent(pa_context* context, int type, std::uint32_t index, void* opaque) {
    auto* self = static_cast<MicrophoneDeviceMonitor*>(opaque);
    auto event = static_cast<pa_subscription_event_type_t>(type);
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) {
        return;
    }
    switch (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
    case PA_SUBSCRIPTION_EVENT_NEW:
    case PA_SUBSCRIPTION_EVENT_CHANGE: {
        // A change may plug or unplug the source's active port. The answer
        // arrives later on this thread; `self` outlives it because the
        // destructor tears the connection down first.
        pa_operation* operation = pa_context_get_source_info_by_index(
            context, index,
            [](pa_context*, const pa_source_info* source, int last, void* self) {
                if (last == 0 && source != nullptr) {
                    static_cast<MicrophoneDeviceMonitor*>(self)->sourceSeen(*source);
                }
            },
            self);
        if (operation != nullptr) {
            pa_operation_unref(operation);
        }
        break;
    }
    case PA_SUBSCRIPTION_EVENT_REMOVE:
        self->sourceRemoved(index);
        break;
    default:
        break;
    }
}

void MicrophoneDeviceMonitor::sourceSeen(const pa_source_info& source) {
    auto device = deviceFromSource(source);
    if (!device) {
        sourceRemoved(source.index);
        return;
    }
    if (known_.find(source.index) != known_.end()) {
        return;
    }
    known_[source.index] = *device;
    handler_(Change::connected, *device);
}

void MicrophoneDeviceMonitor::sourceRemoved(std::uint32_t index) {
    auto found = known_.find(index);
    if (found == known_.end()) {
        return;
    }
    MicrophoneDevice device = std::move(found->second);
    known_.erase(found);
    handler_(Change::disconnected, device);
}

std::optional<MicrophoneDevice> MicrophoneDeviceMonitor::deviceFromSource(const pa_source_info& source) {
    if (source.monitor_of_sink != PA_INVALID_INDEX || source.name == nullptr) {
        return std::nullopt;
    }
    if (source.active_port != nullptr && source.active_port->available == PA_PORT_AVAILABLE_NO) {
        return std::nullopt;
    }
    std::string name = source.description != nullptr && *source.description != '\0' ? source.description : source.name;
    return MicrophoneDevice{source.name, std::move(name)};
}

std::vector<MicrophoneDevice> MicrophoneDeviceMonitor::available() {
    std::vector<MicrophoneDevice> devices;
    try {
        PulseConnection connection("Mirvak", "Mirvak.microphone.discovery");
        PulseConnection::Lock lock(connection);
        auto collect = [](pa_context*, const pa_source_info* source, int last, void* list) {
            if (last == 0 && source != nullptr) {
                if (auto device = deviceFromSource(*source)) {
                    static_cast<std::vector<MicrophoneDevice>*>(list)->push_back(std::move(*device));
                }
            }
        };
        if (!connection.await(pa_context_get_source_info_list(connection.context(), collect, &devices))) {
            throw DomainError(PulseConnection::errorDomain, connection.errorCode(),
                                "The sound server did not list its sources: " + connection.errorText());
        }
    } catch (const DomainError& error) {
        SystemLog("MicrophoneDiscovery").error("Microphone discovery failed: " + error.description());
        return {};
    }
    return devices;
}

} // namespace mirvak
