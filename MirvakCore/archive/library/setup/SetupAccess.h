#pragma once

namespace mirvak {

// What the machine allows right now, as the setup screens measure it. The
// permission facts are fixed once measured; the microphone's presence and
// the browser connection change while the screens are open.
class SetupAccess {
public:
    SetupAccess(bool screenCapture, bool sourcesVerified, bool accessibility, bool microphoneAuthorized,
                bool selectedMicrophoneAvailable, bool browserConnected)
        : selectedMicrophoneAvailable(selectedMicrophoneAvailable), browserConnected(browserConnected),
          screenCapture_(screenCapture), sourcesVerified_(sourcesVerified), accessibility_(accessibility),
          microphoneAuthorized_(microphoneAuthorized) {}

    bool screenCapture() const { return screenCapture_; }
    bool sourcesVerified() const { return sourcesVerified_; }
    bool accessibility() const { return accessibility_; }
    bool microphoneAuthorized() const { return microphoneAuthorized_; }

    bool selectedMicrophoneAvailable;
    bool browserConnected;

    bool operator==(const SetupAccess&) const = default;

private:
    bool screenCapture_;
    bool sourcesVerified_;
    bool accessibility_;
    bool microphoneAuthorized_;
};

} // namespace mirvak
