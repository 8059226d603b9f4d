#pragma once

#include "MirvakCore/artifacts/MomentMarker.h"

#include <optional>
#include <string>

namespace mirvak {

// What the note editor shows for a composer's state, as plain functions so
// that the rules are tested without a display.
struct RecordingNoteComposerRules {
    struct State {
        std::optional<MomentMarker> marker;
        bool isSaving = false;
        bool hasUnsavedChanges = false;
        std::optional<std::string> problem;
        bool isEditable = false;
    };

    // "New note" before a note begins, then "Note at m:ss" (h:mm:ss from one
    // hour on): the fixed time of the open note.
    static std::string headerTitle(const State& state);
    // The status line under the editor while no problem shows.
    static std::string statusText(const State& state);
    // A new note starts only after the current one is saved without problems.
    static bool newNoteEnabled(const State& state);
    // "Retry Saving" and "Discard Unsaved Changes" wait for a running save.
    static bool problemActionsEnabled(const State& state);
    // The footer's hint while typing cannot begin or edit a note.
    static std::optional<std::string> footerHint(const State& state);
};

} // namespace mirvak
