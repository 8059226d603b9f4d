#pragma once

#include "Mirvak/media/MicrophoneDevice.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the desktop allows the recorder right now, measured without asking
// the user anything. There are no permission prompts on this desktop: window
// capture is possible when an X display (or XWayland) answers and offers the
// Composite extension, and microphones are usable when the sound server
// answers.
struct DesktopAccess {
    // An X display is reachable and offers Composite; false under a pure
    // Wayland session.
    bool screenCapture = false;
    // The sound server answered.
    bool soundServer = false;
    // The microphones connected now, in the server's order.
    std::vector<MicrophoneDevice> microphones;
    // The server's default input, when it is a microphone.
    std::optional<std::string> defaultMicrophoneID;
    // Why the sound server could not even be asked: this process could not
    // make the client or its thread (a CaptureStartError's text). Not the
    // server's absence, so no reason to tell of missing access.
    std::optional<std::string> startFailure;

    // Measures everything afresh; never fails. Connects to the display and
    // the sound server once each and closes both before returning.
    static DesktopAccess probe();
    // The sound server's facts alone (screenCapture stays false), so that
    // a hanging display cannot hold up the microphone check.
    static DesktopAccess probeSoundServer();
    // The first two facts alone, each with one connection.
    static bool screenCaptureAvailable();
    static bool soundServerAnswers();
};

} // namespace mirvak
