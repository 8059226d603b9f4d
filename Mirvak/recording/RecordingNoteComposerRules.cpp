#include "Mirvak/recording/RecordingNoteComposerRules.h"

namespace mirvak {

std::string RecordingNoteComposerRules::headerTitle(const State& state) {
    return state.marker ? "Note at " + state.marker->timestamp() : "New note";
}

std::string RecordingNoteComposerRules::statusText(const State& state) {
    if (!state.marker) {
        return "Timestamped when you start typing. Saves automatically.";
    }
    return state.isSaving ? "Saving…" : "Saved on this computer · timestamp stays fixed";
}

bool RecordingNoteComposerRules::newNoteEnabled(const State& state) {
    return state.marker && !state.isSaving && !state.hasUnsavedChanges && !state.problem;
}

bool RecordingNoteComposerRules::problemActionsEnabled(const State& state) {
    return !state.isSaving;
}

std::optional<std::string> RecordingNoteComposerRules::footerHint(const State& state) {
    if (state.isEditable) {
        return std::nullopt;
    }
    return "New notes are available while recording.";
}

} // namespace mirvak
