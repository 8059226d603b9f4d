#pragma once

#include <optional>
#include <string>

namespace mirvak {

// What the recording setup page decides from its state, without a display:
// the status line's text and symbol, and the start button's label, symbol
// and whether it can be pressed. The text and the symbol follow separate
// rule lists: while a start runs with a readiness failure the text says
// "Checking window…" and the symbol shows the exclamation mark.
struct RecordingSetupRules {
    struct State {
        // The page's last refusal or error.
        std::optional<std::string> problem;
        bool isStarting = false;
        bool loadingSources = false;
        bool onboardingBusy = false;
        bool isRecording = false;
        // The recorder's reason the options cannot be recorded now.
        std::optional<std::string> setupProblem;
        // At least one input, and transcription only with an audio input.
        bool optionsValid = true;
        // The readiness check (setup finished, access granted).
        bool canRecord = true;
        // Video or meeting audio is on: the recording needs a window.
        bool needsWindow = true;
        bool hasSelectedWindow = false;
        bool showsStartShortcutHint = false;
    };
    struct Button {
        std::string text;
        std::string symbol;
        bool enabled = false;
        bool showsProgress = false;
    };

    // `shortcut` names the start-recording key as the user presses it.
    static std::string statusText(const State& state, const std::string& shortcut);
    static std::string statusSymbol(const State& state);
    static Button startButton(const State& state);
};

} // namespace mirvak
