#pragma once

#include "Mirvak/media/MicrophoneDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct pa_context;
struct pa_source_info;

namespace mirvak {

class PulseConnection;

// Tells when microphones are connected and disconnected, from the sound
// server's source events. Devices present when the monitor starts are not
// reported; list them with `available()`.
//
// The handler runs on the monitor's own event thread and must return
// quickly; it may not destroy the monitor.
class MicrophoneDeviceMonitor {
public:
    enum class Change { connected, disconnected };
    using Handler = std::function<void(Change change, const MicrophoneDevice& device)>;

    // Throws a `DomainError` when no sound server answers.
    explicit MicrophoneDeviceMonitor(Handler handler);
    ~MicrophoneDeviceMonitor();
    MicrophoneDeviceMonitor(const MicrophoneDeviceMonitor&) = delete;
    MicrophoneDeviceMonitor& operator=(const MicrophoneDeviceMonitor&) = delete;

    // The microphones connected now, in the server's order. Empty when
    // there is none, and when no sound server answers (logged).
    static std::vector<MicrophoneDevice> available();

    // The device a source stands for, or nothing for monitors of outputs
    // and for sources whose active port is unplugged.
    static std::optional<MicrophoneDevice> deviceFromSource(const pa_source_info& source);

private:
    static void sourceEvent(pa_context* context, int type, std::uint32_t index, void* self);
    void sourceSeen(const pa_source_info& source);
    void sourceRemoved(std::uint32_t index);

    Handler handler_;
    std::unique_ptr<PulseConnection> connection_;
    // Source index to the device it stands for; a disconnect event names
    // only the index.
    std::map<std::uint32_t, MicrophoneDevice> known_;
};

} // namespace mirvak
