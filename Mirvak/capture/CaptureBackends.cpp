#include "Mirvak/capture/CaptureEngine.h"

#include "Mirvak/capture/WindowCaptureStream.h"
#include "Mirvak/platform/MicrophoneDeviceMonitor.h"
#include "Mirvak/platform/PulseMicrophoneCapture.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UptimeClock.h"

namespace mirvak {

CaptureBackends CaptureBackends::system() {
    CaptureBackends backends;
    backends.streams = std::make_shared<WindowCaptureStreamProvider>();
    backends.availableMicrophones = [] { return MicrophoneDeviceMonitor::available(); };
    backends.observeMicrophones = [](MicrophoneChangeHandler handler) -> std::shared_ptr<void> {
        return std::make_shared<MicrophoneDeviceMonitor>(std::move(handler));
    };
    backends.makeMicrophone = [](const std::string& uniqueID, const std::string& name,
                                 MicrophoneSampleHandler samples,
                                 MicrophoneFailureHandler failure) -> std::shared_ptr<MicrophoneCaptureSession> {
        return std::make_shared<PulseMicrophoneCapture>(MicrophoneDevice{uniqueID, name}, std::move(samples),
                                                        std::move(failure));
    };
    backends.availableBytes = [](const std::filesystem::path& folder) { return Archive::availableBytes(folder); };
    backends.uptime = [] { return hostUptime(); };
    return backends;
}

} // namespace mirvak
