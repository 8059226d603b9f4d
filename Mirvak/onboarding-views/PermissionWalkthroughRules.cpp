/*
 * Turns the setup coordinator's values into what the permission walkthrough displays. A render
 * first takes a snapshot with of(), and the other rules read that snapshot, so they need neither a
 * coordinator nor a display. state() sorts the snapshot into one of the S1 to S5 cases, and the
 * button, label, body text and disclosures branch on that result and so agree with each other.
 * Nothing is stored between calls, so a changed coordinator needs a fresh snapshot.
 */
#include "Mirvak/onboarding-views/PermissionWalkthroughRules.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"

#include <algorithm>

namespace mirvak {

namespace {

// These two match the status codes listed at Facts::microphoneStatus. Denied and authorised need
// no constant here: an authorised microphone is recognised through granted, and a denied one ends
// up in notGranted.
constexpr int restricted = 1;
constexpr int notDetermined = 0;

} // namespace

// The guided permission wins even when it is already verified. That lets the walkthrough stay on
// it and show the verified state with its continue button; the loop below would skip straight to
// the next unverified one.
SetupPermission PermissionWalkthroughRules::currentPermission(const OnboardingCoordinator& coordinator) {
    if (coordinator.guidedPermission()) {
        return *coordinator.guidedPermission();
    }
    for (const SetupPermission permission : coordinator.requiredPermissions()) {
        if (!coordinator.isVerified(permission)) {
            return permission;
        }
    }
    return SetupPermission::screen;
}

PermissionWalkthroughRules::Facts PermissionWalkthroughRules::of(const OnboardingCoordinator& coordinator,
                                                                 bool recording) {
    Facts facts;
    // Must be set before verified, granted and actionTitle, which are asked for this permission.
    facts.permission = currentPermission(coordinator);
    facts.required = coordinator.requiredPermissions();
    facts.verified = coordinator.isVerified(facts.permission);
    facts.granted = coordinator.isAuthorized(facts.permission);
    // True for an empty list as well, since all_of finds nothing that fails.
    facts.allVerified = std::all_of(facts.required.begin(), facts.required.end(),
                                    [&](SetupPermission permission) { return coordinator.isVerified(permission); });
    facts.busy = coordinator.isBusy();
    facts.checking = coordinator.isChecking();
    facts.requesting = coordinator.requesting().has_value();
    facts.recording = recording;
    facts.guideOpenedSettings = coordinator.guideOpenedSettings();
    facts.microphoneStatus = coordinator.microphoneStatus();
    const OnboardingConfiguration& configuration = coordinator.configuration();
    // Any mode other than selectedDevice counts as following the desktop's input, and an empty
    // optional compares unequal too. A setup without the microphone gives false.
    facts.followsSystemInput = configuration.requirements.includeMicrophone &&
                               configuration.microphoneMode != std::optional(MicrophoneMode::selectedDevice);
    facts.problem = coordinator.problem();
    facts.actionTitle = coordinator.actionTitle(facts.permission);
    if (configuration.requirements.includeMicrophone) {
        for (const MicrophoneChoice& microphone : coordinator.selectedMicrophone()) {
            facts.microphones.push_back(microphone.name);
        }
    }
    return facts;
}

// The order of the tests decides the state: verified beats granted, and granted beats the
// microphone's status. A granted but unverified accessibility permission has no state of its own
// and falls through to notGranted. A microphone with status 1 or 2 that is not granted ends there
// too.
PermissionWalkthroughRules::State PermissionWalkthroughRules::state(const Facts& facts) {
    if (facts.verified) {
        return State::verified;
    }
    if (facts.permission == SetupPermission::screen && facts.granted) {
        return State::screenGranted;
    }
    if (facts.permission == SetupPermission::microphone && facts.granted) {
        return State::microphoneGranted;
    }
    if (needsMicrophoneRequest(facts)) {
        return State::microphoneNotAsked;
    }
    return State::notGranted;
}

PermissionWalkthroughRules::Button PermissionWalkthroughRules::button(const Facts& facts) {
    switch (state(facts)) {
    case State::verified:
        // Stays enabled while the coordinator is busy, as does the audio-only choice below; the
        // check and request buttons wait.
        return {facts.allVerified ? "Return to setup" : "Continue", Action::continueGuide, true, true};
    case State::microphoneGranted:
        // Not prominent, because the main way forward in this state is to make an input available,
        // as stateText() tells the user.
        return {"Use Application Audio Only", Action::useApplicationAudioOnly, false, true};
    case State::screenGranted:
        return {"Verify Screen Access", Action::checkAgain, true, !facts.busy};
    case State::microphoneNotAsked:
    case State::notGranted:
        break;
    }
    // A restricted microphone cannot be requested, so status 1 disables the button even when idle.
    // Status 2, denied, leaves it enabled. The same status 1 makes microphoneTail() explain the
    // restriction.
    const bool blocked =
        facts.busy || (facts.permission == SetupPermission::microphone && facts.microphoneStatus == restricted);
    return {facts.actionTitle, Action::request, true, !blocked};
}

bool PermissionWalkthroughRules::needsMicrophoneRequest(const Facts& facts) {
    return facts.permission == SetupPermission::microphone && facts.microphoneStatus == notDetermined;
}

std::string PermissionWalkthroughRules::positionText(const Facts& facts) {
    const auto found = std::find(facts.required.begin(), facts.required.end(), facts.permission);
    // Turns the zero-based index into a position: with screen, microphone and accessibility
    // required, the microphone has index 1 and reads "Permission 2 of 3". A permission outside the
    // list, such as a guided one that is not required, shows position 1.
    const long position = found == facts.required.end() ? 1 : (found - facts.required.begin()) + 1;
    return "Permission " + std::to_string(position) + " of " + std::to_string(facts.required.size());
}

bool PermissionWalkthroughRules::showsInputList(const Facts& facts) {
    // Tests granted rather than verified, so the list is already there while the chosen input is
    // still missing.
    return facts.permission == SetupPermission::microphone && facts.granted;
}

std::optional<std::string> PermissionWalkthroughRules::waitingText(const Facts& facts) {
    // Once access is granted the line goes away, even before verification; from then on
    // stateText() describes what is pending for the screen and the microphone.
    if (!facts.guideOpenedSettings || facts.verified || facts.granted) {
        return std::nullopt;
    }
    return facts.checking ? "Checking access\u2026" : "Waiting for permission \u00b7 updates automatically";
}

// Tests whether a problem is present, not its text, so an empty string would still show the line.
bool PermissionWalkthroughRules::showsProblemLine(const Facts& facts) { return facts.problem && !facts.granted; }

bool PermissionWalkthroughRules::showsRecovery(const Facts& facts) {
    return !facts.verified && !needsMicrophoneRequest(facts);
}

bool PermissionWalkthroughRules::showsDisclosures(const Facts& facts) {
    // The microphone is left out because its list takes no dragged icon; microphoneTail() says so
    // instead.
    return state(facts) == State::notGranted && facts.permission != SetupPermission::microphone;
}

// Being busy or checking does not block a relaunch; a pending request or a running recording does.
bool PermissionWalkthroughRules::relaunchEnabled(const Facts& facts) { return !facts.requesting && !facts.recording; }

std::string PermissionWalkthroughRules::symbol(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen: return "macwindow";
    case SetupPermission::microphone: return "mic";
    case SetupPermission::accessibility: return "accessibility";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new permission is added but not handled; the other switches here follow the same
    // pattern.
    return {};
}

std::string PermissionWalkthroughRules::paneTitle(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen: return "Screen & System Audio Recording";
    case SetupPermission::microphone: return "Microphone";
    case SetupPermission::accessibility: return "Accessibility";
    }
    return {};
}

std::string PermissionWalkthroughRules::description(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen:
        return "Capture the meeting window and the other participants\u2019 audio.";
    case SetupPermission::microphone:
        return "Save your voice as a separate audio track, even when you mute the meeting app.";
    case SetupPermission::accessibility:
        return "Recognize when you join or leave a Zoom or Teams desktop meeting, or a Google Meet call in your "
               "browser.";
    }
    return {};
}

std::string PermissionWalkthroughRules::stateLabel(const Facts& facts) {
    switch (state(facts)) {
    case State::verified: return "Verified by the desktop";
    case State::screenGranted: return "Screen permission is on";
    case State::microphoneGranted: return "Microphone permission granted";
    case State::microphoneNotAsked:
    case State::notGranted: return {};
    }
    return {};
}

std::string PermissionWalkthroughRules::stateText(const Facts& facts) {
    switch (state(facts)) {
    case State::verified:
        return "This permission is ready.";
    case State::screenGranted:
        // The state stays screenGranted during a check; only the wording changes, so the text can
        // alternate between retries.
        return facts.checking ? "Verifying access to recording windows\u2026"
                              : "The desktop has granted access, but recording windows are not available yet. "
                                "Mirvak will retry automatically.";
    case State::microphoneGranted:
        return facts.followsSystemInput
                   ? "Select an available input in Settings \u2192 Sound \u2192 Input to continue. Mirvak checks "
                     "automatically."
                   : "Connect a microphone to continue. Mirvak discovers inputs automatically.";
    case State::microphoneNotAsked:
        // Empty because microphoneInstructions() supplies the text for this state.
        return {};
    case State::notGranted:
        return stepDescription;
    }
    return {};
}

std::string PermissionWalkthroughRules::settingsPath(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen:
        // No settings panel grants window capture: the session type does.
        return "Screen & System Audio Recording needs an X11 or XWayland display session.";
    case SetupPermission::microphone: return "Settings \u2192 Sound";
    case SetupPermission::accessibility: return "Settings \u2192 Accessibility";
    }
    return {};
}

std::string PermissionWalkthroughRules::microphoneTail(const Facts& facts) {
    if (facts.microphoneStatus == restricted) {
        return "Microphone access is restricted on this computer. Ask the person who manages it to allow access.";
    }
    return "Microphone access is added by the desktop\u2019s request, so this list has no drag-to-add option. If "
           "Mirvak is missing, relaunch it and check again.";
}

std::string PermissionWalkthroughRules::inputListNote(const Facts& facts) {
    return facts.followsSystemInput
               ? "Each recording uses the input selected in the desktop\u2019s Sound settings when it starts and keeps "
                 "that microphone until it ends, including after a pause."
               : "One selected microphone is saved alongside meeting audio. You can change the input during "
                 "recording.";
}

std::vector<PermissionWalkthroughRules::Instruction>
PermissionWalkthroughRules::microphoneInstructions(const Facts& facts) {
    // The order of the vector is the order of the steps. Only the second detail depends on whether
    // the desktop's input is followed.
    return {{"Continue to the desktop\u2019s request", "The desktop may ask to use your microphone."},
            {"Approve the request", facts.followsSystemInput
                                        ? "Mirvak will use the input selected in the desktop\u2019s Sound settings "
                                          "when recording starts."
                                        : "Mirvak will record your selected microphone alongside meeting audio."}};
}

} // namespace mirvak
