/*
 * Lists the sound server's input sources as microphones. `available` opens a connection for the
 * one query and passes each reported source through `fromSource`, which drops what cannot be
 * recorded from.
 */
#include "Mirvak/capture/MicrophoneDevice.h"

#include "MirvakCore/platform/DomainError.h"
#include "Mirvak/platform/PulseConnection.h"
#include "MirvakCore/platform/SystemLog.h"

#include <pulse/pulseaudio.h>


namespace mirvak {

std::optional<MicrophoneDevice> MicrophoneDevice::fromSource(const pa_source_info& source) {
    // A source without a name is dropped too, since the name becomes the `id`.
    if (source.monitor_of_sink != PA_INVALID_INDEX || source.name == nullptr) {
        return std::nullopt;
    }
    // Only a definite "no" drops the source; unknown availability, or no active port, keeps it.
    if (source.active_port != nullptr && source.active_port->available == PA_PORT_AVAILABLE_NO) {
        return std::nullopt;
    }
    std::string name = source.description != nullptr && *source.description != '\0' ? source.description : source.name;
    return MicrophoneDevice{source.name, std::move(name)};
}

std::vector<MicrophoneDevice> MicrophoneDevice::available() {
    std::vector<MicrophoneDevice> devices;
    try {
        PulseConnection connection("Mirvak", "Mirvak.microphone.discovery");
        PulseConnection::Lock lock(connection);
        auto collect = [](pa_context*, const pa_source_info* source, int last, void* list) {
            // A non-zero `last` marks the end of the list or an error and carries no source.
            if (last == 0 && source != nullptr) {
                if (auto device = fromSource(*source)) {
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
        // Devices collected before the failure are discarded, so callers never get a partial list.
        return {};
    }
    return devices;
}

} // namespace mirvak
