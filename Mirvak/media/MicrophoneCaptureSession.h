#pragma once

namespace mirvak {

// One running capture of one microphone, as the capture engine drives it.
// Both operations block and run on the owning handle's lifecycle thread.
class MicrophoneCaptureSession {
public:
    virtual ~MicrophoneCaptureSession() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace mirvak
