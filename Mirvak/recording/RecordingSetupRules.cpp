#include "Mirvak/recording/RecordingSetupRules.h"

namespace mirvak {

std::string RecordingSetupRules::statusText(const State& state, const std::string& shortcut) {
    if (state.problem) {
        return *state.problem;
    }
    if (state.isStarting) {
        return "Checking window…";
    }
    if (state.loadingSources) {
        return "Loading windows…";
    }
    if (state.onboardingBusy) {
        return "Checking access…";
    }
    if (state.setupProblem) {
        return *state.setupProblem;
    }
    if (!state.needsWindow || state.hasSelectedWindow) {
        return "Ready to record";
    }
    if (state.showsStartShortcutHint) {
        return "Choose a window, then press " + shortcut + " to start recording.";
    }
    return "Choose a window";
}

std::string RecordingSetupRules::statusSymbol(const State& state) {
    if (state.problem || !state.canRecord) {
        return "exclamationmark.circle";
    }
    if (state.isStarting || state.loadingSources || state.onboardingBusy) {
        return "clock";
    }
    if (!state.needsWindow || state.hasSelectedWindow) {
        return "checkmark.circle";
    }
    return "macwindow";
}

RecordingSetupRules::Button RecordingSetupRules::startButton(const State& state) {
    Button button;
    button.showsProgress = state.isStarting || state.loadingSources;
    if (state.canRecord) {
        button.text = "Start Recording";
        button.symbol = "record.circle";
    } else {
        button.text = "Set Up Recording";
        button.symbol = "slider.horizontal.3";
    }
    // A failing readiness check alone leaves the button enabled: it then
    // leads into the setup flow.
    button.enabled = state.optionsValid && !state.isStarting && !state.loadingSources && !state.isRecording &&
                     !state.onboardingBusy && !(state.canRecord && state.needsWindow && !state.hasSelectedWindow);
    return button;
}

} // namespace mirvak
