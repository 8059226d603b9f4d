#pragma once

#include "Mirvak/ui/MenuEntry.h"

#include <optional>
#include <vector>

namespace mirvak {

class FocusedValues;

// The menu bar's find commands and the transcript toggle, over the focused
// values of the window in front:
//
//   View  Show Transcript / Hide Transcript (Ctrl+Shift+T)
//   Edit  Find in Meetings / Find in Transcript (Ctrl+F), Next Matching
//         Passage (Ctrl+G), Previous Matching Passage (Ctrl+Shift+G)
//
// Find goes, in this order, to a transcript panel in front (its find field
// takes the focus), to a review whose transcript is hidden (shown with its
// find field focused), else to the toolbar's archive search field. Each
// action reads the focused values again when chosen and does nothing when
// its value has gone. GUI thread only.
struct ArchiveSearchCommands {
    // What the rules read of the focused values.
    struct Facts {
        bool searchFocus = false;                  // the toolbar field offers its focus
        bool transcriptFind = false;               // a transcript panel takes find commands
        bool findCanMove = false;                  // its find is done and has matches
        std::optional<bool> reviewTranscriptShown; // a review's transcript, shown or hidden
        bool operator==(const Facts&) const = default;
    };
    static Facts facts(const FocusedValues& focused);

    // No panel takes a find, and the review in front hides its transcript.
    static bool transcriptNeedsReveal(const Facts& facts);
    static std::string findTitle(const Facts& facts);
    static bool findEnabled(const Facts& facts);
    static std::string transcriptToggleTitle(const Facts& facts);

    // The View menu's line and the Edit menu's lines (after a separator).
    static std::vector<MenuEntry> viewEntries(const Facts& facts, FocusedValues* focused);
    static std::vector<MenuEntry> editEntries(const Facts& facts, FocusedValues* focused);

    // The actions, on the values as they are now.
    static void toggleReviewTranscript(FocusedValues& focused);
    static void findCommand(FocusedValues& focused);
    static void moveMatch(FocusedValues& focused, bool backwards);
};

} // namespace mirvak
