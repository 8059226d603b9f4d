#pragma once

namespace mirvak {

// One running capture of one microphone, as the capture engine drives it.
// Both operations block and run on the owning handle's lifecycle thread.
// `stop` first delivers what the microphone captured before the call and
// has not delivered yet, and nothing captured after it; once it returns, no
// sample follows.
class MicrophoneCaptureSession {
public:
    virtual ~MicrophoneCaptureSession() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace mirvak
