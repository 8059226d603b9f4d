#pragma once

#include "Mirvak/onboarding/MicrophoneChoice.h"
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/onboarding/ScreenSourceProbe.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The permission checker the setup coordinator holds: what the desktop
// allows the recorder, the requests a "Grant" button makes, the proof that
// windows can be listed and the desktop's settings panels.
//
// The reads are synchronous and answer from what the last
// refreshScreenAccess() measured, so that the coordinator can judge
// readiness on the GUI thread at any time without waiting on a display
// server, a sound server or a bus. Every asynchronous operation calls its
// completion on the GUI thread, exactly once, and never from inside the
// call that started it unless the implementation says so.
class SetupPermissionAccess {
public:
    virtual ~SetupPermissionAccess() = default;

    // The screen grant the last refreshScreenAccess() found; absent before
    // the first one has ended.
    virtual std::optional<bool> observedScreenGrant() const = 0;
    // The in-process screen answer, used while no grant was observed yet.
    virtual bool preflightScreenGrant() const = 0;
    // Meeting detection may read other applications' windows.
    virtual bool accessibilityTrusted() const = 0;
    // The microphone authorisation status: 0 not determined, 1 restricted,
    // 2 denied, 3 authorised.
    virtual int microphoneStatus() const = 0;
    // The connected audio inputs, and the system default among them.
    virtual std::vector<MicrophoneChoice> availableMicrophones() const = 0;
    virtual std::optional<std::string> systemMicrophoneID() const = 0;
    // Why the last measurements could not all be made: this process could
    // not make a thread or the sound server's client (a CaptureStartError's
    // text). The reads above then answer from older measurements or none,
    // which says nothing about the desktop's access.
    virtual std::optional<std::string> startFailure() const { return std::nullopt; }

    // Measures everything the reads above answer from, then calls `done`.
    virtual void refreshScreenAccess(std::function<void()> done) = 0;
    // Asks for one permission; `done` runs when the request has ended. The
    // caller reads the state again afterwards rather than trusting an
    // answer.
    virtual void request(SetupPermission permission, std::function<void()> done) = 0;
    // Lists the capturable windows, or fails with a user-facing message.
    virtual void probeScreenSources(ScreenSourceProbe::Completion completion) = 0;
    // Opens the desktop's settings for the permission; true when the
    // settings program started.
    virtual bool openSettings(SetupPermission permission) = 0;
};

} // namespace mirvak
